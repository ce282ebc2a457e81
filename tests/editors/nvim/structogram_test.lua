-- Drives the plugin as a user does: keys typed into a headless Neovim go
-- through its main loop, so CursorMoved and TextChanged fire for real.
-- Exits 0 when every step held, else :cquit with the failures on stderr.
-- Environment: VONS (the binary), QUEUE_C (examples/queue.c).
local vons = assert(os.getenv('VONS'), 'VONS not set')
local queue_c = assert(os.getenv('QUEUE_C'), 'QUEUE_C not set')

local failures = {}
local function log(msg)
  io.stderr:write(msg .. '\n')
end
local function fail(msg)
  failures[#failures + 1] = msg
  log('FAIL: ' .. msg)
end

local function finish()
  if #failures == 0 then
    log('all steps passed')
    vim.cmd('qall!')
  else
    vim.cmd('cquit! 1')
  end
end

-- Nothing here waits for a time to pass: each step waits for what it
-- expects, up to a limit far above any real run.
local patience_ms = 30000
vim.defer_fn(function()
  fail('the whole test took more than 150 s')
  finish()
end, 150000)

local function read_file(path)
  local f = assert(io.open(path, 'rb'))
  local s = f:read('*a')
  f:close()
  return s
end

local function float_wins()
  local out = {}
  for _, w in ipairs(vim.api.nvim_list_wins()) do
    if vim.api.nvim_win_get_config(w).relative ~= '' then
      out[#out + 1] = w
    end
  end
  return out
end

-- The text of the one float, read from its window, not from the plugin.
local function float_lines()
  local wins = float_wins()
  if #wins ~= 1 then
    return nil
  end
  return vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(wins[1]), 0, -1, false)
end

local function has_line(lines, needle)
  for _, l in ipairs(lines or {}) do
    if l:find(needle, 1, true) then
      return true
    end
  end
  return false
end

-- The plugin's autocommands; its group is gone once it stops following.
local function autocmd_count()
  local ok, list = pcall(vim.api.nvim_get_autocmds, { group = 'structogram' })
  return ok and #list or 0
end

local function show(lines)
  return table.concat(lines or { '(no float)' }, '\n')
end

local function keys(k, mode)
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes(k, true, false, true), mode or 'n', false)
end

-- Runs steps one after another; each gives keys to type and a condition
-- on the float, and the run returns to Neovim's main loop in between.
local steps = {}
local function step(name, action, done, explain)
  steps[#steps + 1] = { name = name, action = action, done = done, explain = explain }
end

local function run(i)
  local s = steps[i]
  if not s then
    finish()
    return
  end
  log('step: ' .. s.name)
  local ok, err = pcall(s.action)
  if not ok then
    fail(s.name .. ': ' .. tostring(err))
    finish()
    return
  end
  local waited = 0
  local function poll()
    local good, result = pcall(s.done)
    if good and result then
      run(i + 1)
    elseif waited >= patience_ms then
      fail(s.name .. ': ' .. (s.explain and s.explain() or ''))
      finish()
    else
      waited = waited + 50
      vim.defer_fn(poll, 50)
    end
  end
  vim.defer_fn(poll, 50)
end

local original = read_file(queue_c)
local pop_decl = 'int queue_pop(struct queue *q, int *value)'
local drop_decl = 'void queue_drop_negative(struct queue *q)'

require('structogram').setup({ vons = vons, width = 80 })

step('open on queue_pop', function()
  vim.cmd('edit ' .. vim.fn.fnameescape(queue_c))
  vim.api.nvim_win_set_cursor(0, { 38, 4 })
  keys(':Structogram<CR>')
end, function()
  local l = float_lines()
  return l and l[1] == pop_decl and has_line(l, 'q->head = (q->head + 1) % QUEUE_SIZE;')
    and has_line(l, '┌') and has_line(l, '└')
end, function()
  return 'expected the diagram of queue_pop, the float shows:\n' .. show(float_lines())
end)

step('no carriage returns left', function() end, function()
  for _, l in ipairs(float_lines()) do
    if l:find('\r', 1, true) then
      return false
    end
  end
  return true
end, function()
  return 'a line of the float ends in CR'
end)

step('follows the cursor into queue_drop_negative', function()
  keys('48G')
end, function()
  local l = float_lines()
  return l and l[1] == drop_decl and has_line(l, 'kept++;')
    and not has_line(l, 'q->head = (q->head + 1) % QUEUE_SIZE;')
end, function()
  return 'expected the diagram of queue_drop_negative, the float shows:\n' .. show(float_lines())
end)

local marker = 'queue_unsaved_marker(q, kept);'
step('shows an unsaved edit', function()
  keys('54Go' .. marker .. '<Esc>')
end, function()
  local l = float_lines()
  return l and l[1] == drop_decl and has_line(l, marker)
end, function()
  return 'expected the inserted statement in the diagram, the float shows:\n'
    .. show(float_lines())
end)

step('the edit is not saved', function() end, function()
  return vim.bo.modified and read_file(queue_c) == original
end, function()
  return 'the buffer should be modified and the file unchanged'
end)

step('outside every function', function()
  keys('gg')
end, function()
  local l = float_lines()
  return l and #l == 1 and l[1]:find('^vons: .*queue%.c: no function at line 1$') ~= nil
end, function()
  return 'expected "vons: ...queue.c: no function at line 1", the float shows:\n'
    .. show(float_lines())
end)

step('back into a function after the message', function()
  keys('16G')
end, function()
  local l = float_lines()
  return l and l[1] == 'static int queue_is_full(const struct queue *q)'
    and has_line(l, 'return q->count == QUEUE_SIZE;')
end, function()
  return 'expected the diagram of queue_is_full, the float shows:\n' .. show(float_lines())
end)

step(':Structogram again closes it and stops following', function()
  keys(':Structogram<CR>')
end, function()
  return #float_wins() == 0
    and autocmd_count() == 0
end, function()
  return 'the float or its autocommands are still there'
end)

-- With the autocommands gone (checked above) nothing can reopen it: a
-- move now must leave no float once the move has been handled.
step('a move after closing opens nothing', function()
  keys('37G')
end, function()
  return vim.api.nvim_win_get_cursor(0)[1] == 37 and #float_wins() == 0
end, function()
  return 'a float is open after :Structogram closed it'
end)

step('q in the float closes it', function()
  keys(':Structogram<CR>')
end, function()
  local l = float_lines()
  return l and l[1] == pop_decl and autocmd_count() > 0
end, function()
  return 'reopened on line 37, the float shows:\n' .. show(float_lines())
end)

step('q typed in the float', function()
  vim.api.nvim_set_current_win(float_wins()[1])
  keys('q', 'm')
end, function()
  return #float_wins() == 0
    and autocmd_count() == 0
end, function()
  return 'after q in the float, a float or the autocommands remain'
end)

step('the file is still unchanged', function() end, function()
  return read_file(queue_c) == original
end, function()
  return queue_c .. ' changed on disk'
end)

vim.schedule(function()
  run(1)
end)
