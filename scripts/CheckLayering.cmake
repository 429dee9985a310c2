# The engine knows nothing of the game: no file under engine/ or tests/engine/ may include
# from game/. Run by the build (cmake -DROOT=<source dir> -P CheckLayering.cmake).
file(GLOB_RECURSE files ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp ${ROOT}/engine/*.c
     ${ROOT}/tests/engine/*.h ${ROOT}/tests/engine/*.cpp)
set(bad "")
foreach(f ${files})
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]game/")
  if(hits)
    file(RELATIVE_PATH rel ${ROOT} ${f})
    foreach(h ${hits})
      string(STRIP "${h}" h)
      string(APPEND bad "\n  ${rel}: ${h}")
    endforeach()
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "the engine may not include from game/:${bad}")
endif()
