# The two commands: `make play` opens the game, `make test` runs every test.
# Both install missing packages first and build what changed. `make package` builds the .deb.
# `make test` runs the tests twice: in the main build, then in a second build directory where
# the engine, the game, the programs and the tests are built with AddressSanitizer (leak check
# on) and UndefinedBehaviorSanitizer; `make test-sanitize` runs that second one alone.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: play test test-sanitize package

define prepare
	@bash scripts/install-deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo > $(BUILD_DIR).configure.log || (cat $(BUILD_DIR).configure.log; exit 1)
	@cmake --build $(BUILD_DIR) -j $(JOBS)
endef

play:
	$(prepare)
	./$(BUILD_DIR)/quibo

test:
	$(prepare)
	@cd $(BUILD_DIR) && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitize

test-sanitize:
	@bash scripts/install-deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIBO_SANITIZE=ON > $(SANITIZE_DIR).configure.log || (cat $(SANITIZE_DIR).configure.log; exit 1)
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)

package:
	$(prepare)
	@cmake --build $(BUILD_DIR) --target package
	@ls $(BUILD_DIR)/package/*.deb $(BUILD_DIR)/package/*.ddeb
