# The quit run ended by itself, long before its frame limit: the dump is written at the end
# of the run, so its frame number is the frame the application quit on.
file(READ ${DUMP} dump)
string(JSON frame GET "${dump}" frame)
string(JSON scene GET "${dump}" scene)
if(NOT scene STREQUAL "MainMenu" OR frame GREATER 200)
  message(FATAL_ERROR "the run did not quit from the title: scene ${scene}, frame ${frame}")
endif()
