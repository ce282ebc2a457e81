if vim.g.loaded_structogram then
  return
end
vim.g.loaded_structogram = true

vim.api.nvim_create_user_command('Structogram', function()
  require('structogram').toggle()
end, { desc = 'Show the diagram of the function at the cursor; again to close it' })
