# The Doxygen recipe of docs/doxygen run on examples/ with Debian's doxygen:
# each function's picture must be in the HTML and shown by a page.
add_test(NAME editors.DoxygenStructograms
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/doxygen/run_test.sh
                 $<TARGET_FILE:vons> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(editors.DoxygenStructograms PROPERTIES TIMEOUT 300)
