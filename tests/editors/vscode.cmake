# The VS Code extension of editors/vscode, packaged from the sources and
# installed into a real code-server driven in Debian's headless chromium.
add_test(NAME editors.VsCodeStructogram
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/vscode/run_test.sh
                 $<TARGET_FILE:vons> ${PROJECT_SOURCE_DIR})
set_tests_properties(editors.VsCodeStructogram PROPERTIES TIMEOUT 600)
