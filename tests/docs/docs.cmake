# The README's commands run as written, and its layout section names the tree.
add_test(NAME docs.readme.commands
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ReadmeCommands.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(docs.readme.commands PROPERTIES TIMEOUT 600)
