// Linked into every program of a sanitizer build (QUIBO_SANITIZE). The runtimes ask for these
// at start; settings given in ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS still come after and win.

extern "C" {

// Leaks are findings. A report that stops the program must fail the test that ran it, and
// strict string checks catch reads past a missing terminator. The runtime's tracking of dynamic
// thread-local blocks is off: with this C library it records a garbage range for the GL driver's
// block on the main thread, and the leak check then crashes scanning it ("Tracer caught signal
// 11") at the exit of runs that drew with it.
const char* __asan_default_options() {
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Only leaks inside third-party libraries are suppressed; the file says why for each line.
const char* __lsan_default_options() { return "suppressions=" QUIBO_LSAN_SUPPRESSIONS ":print_suppressions=0"; }

}

// SDL unloads the graphics driver (and with it its code) at exit, before the leak check runs: the
// driver's own leaks would then be reported against an unknown module that no suppression can
// name. Keeping every library loaded until the process ends lets the check name them.
extern "C" int dlclose(void*) { return 0; }
