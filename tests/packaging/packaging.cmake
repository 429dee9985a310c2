# The package built, unpacked into a scratch root and played from there (see PackageTest.sh).
add_test(NAME packaging.deb.install-and-run
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/PackageTest.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
set_tests_properties(packaging.deb.install-and-run PROPERTIES TIMEOUT 300)
