# The Neovim plugin of editors/nvim in a headless nvim, keys typed through
# its main loop so that its autocommands fire as they do for a user.
add_test(NAME editors.NeovimStructogram
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/nvim/run_test.sh
                 $<TARGET_FILE:vons> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(editors.NeovimStructogram PROPERTIES TIMEOUT 300)
