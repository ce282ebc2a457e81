-- The diagram of the function at the cursor in a floating window that
-- follows the cursor. Only APIs of Neovim 0.7 (Debian 12 ships 0.7.2).
local M = {}

local config = {
  vons = 'vons',
  width = 100,
  -- Milliseconds of quiet after a move or an edit before vons runs again:
  -- typing would otherwise start a process per key.
  delay = 150,
  border = 'rounded',
}

-- One open float at a time, whatever buffer it was opened from.
local state = {
  win = nil,
  buf = nil,
  group = nil,
  timer = nil,
  job = nil,
  -- Requests are numbered so that the answer to an older one, arriving
  -- after a newer one was sent, is thrown away.
  seq = 0,
  -- What the float shows now: a repeat of the same request is skipped.
  shown_key = nil,
  -- Lines the float shows, kept for :Structogram's callers and tests.
  lines = {},
}

function M.setup(opts)
  opts = opts or {}
  for k, v in pairs(opts) do
    if config[k] == nil then
      error('structogram: unknown option ' .. tostring(k))
    end
    config[k] = v
  end
  local w = tonumber(config.width)
  if not w or w ~= math.floor(w) or w < 30 or w > 1000 then
    error('structogram: width must be a whole number from 30 to 1000')
  end
  config.width = w
end

local function is_open()
  return state.win ~= nil and vim.api.nvim_win_is_valid(state.win)
end

-- Where the float goes: under the cursor line when the diagram fits there,
-- else over it when there is more room above.
local function float_config(lines)
  local width = 1
  for _, l in ipairs(lines) do
    width = math.max(width, vim.fn.strdisplaywidth(l))
  end
  local cols = vim.o.columns
  width = math.min(width, math.max(cols - 4, 1))
  local below = vim.fn.winheight(0) - vim.fn.winline()
  local above = vim.fn.winline() - 1
  local height = #lines
  local cfg = {
    relative = 'cursor',
    col = 0,
    width = width,
    style = 'minimal',
    border = config.border,
  }
  if height + 2 > below and above > below then
    cfg.anchor = 'SW'
    cfg.row = 0
    height = math.min(height, math.max(above - 2, 1))
  else
    cfg.anchor = 'NW'
    cfg.row = 1
    height = math.min(height, math.max(below - 2, 1), math.max(vim.o.lines - 4, 1))
  end
  cfg.height = math.max(height, 1)
  return cfg
end

local function show(lines)
  state.lines = lines
  if not (state.buf and vim.api.nvim_buf_is_valid(state.buf)) then
    return
  end
  vim.api.nvim_buf_set_option(state.buf, 'modifiable', true)
  vim.api.nvim_buf_set_lines(state.buf, 0, -1, false, lines)
  vim.api.nvim_buf_set_option(state.buf, 'modifiable', false)
  -- The float is placed from the window it follows, never from itself.
  if is_open() and vim.api.nvim_get_current_win() ~= state.win then
    vim.api.nvim_win_set_config(state.win, float_config(lines))
  end
end

-- vons ends lines with CR LF; jobstart has split them at LF.
local function clean(data)
  local out = {}
  for _, l in ipairs(data or {}) do
    out[#out + 1] = (l:gsub('\r$', ''))
  end
  while #out > 0 and out[#out] == '' do
    out[#out] = nil
  end
  return out
end

-- The buffer's name as vons should report it; an unnamed buffer is named
-- from its filetype, which also tells vons C from C++.
local function name_of(buf)
  local name = vim.api.nvim_buf_get_name(buf)
  if name ~= '' then
    return vim.fn.fnamemodify(name, ':~:.')
  end
  local ft = vim.api.nvim_buf_get_option(buf, 'filetype')
  return ft == 'cpp' and 'untitled.cpp' or 'untitled.c'
end

local function update()
  if not is_open() then
    M.close()
    return
  end
  local win = vim.api.nvim_get_current_win()
  local buf = vim.api.nvim_get_current_buf()
  -- Moving inside the float, or into a prompt, help or terminal, leaves
  -- the diagram as it is.
  if win == state.win or vim.api.nvim_buf_get_option(buf, 'buftype') ~= '' then
    return
  end
  local line = vim.api.nvim_win_get_cursor(win)[1]
  local key = table.concat({ buf, vim.api.nvim_buf_get_changedtick(buf), line }, ':')
  if key == state.shown_key then
    -- Same text, same line: the diagram stands, only its place follows.
    show(state.lines)
    return
  end

  state.seq = state.seq + 1
  local seq = state.seq
  if state.job then
    pcall(vim.fn.jobstop, state.job)
    state.job = nil
  end
  local stdout, stderr = {}, {}
  local cmd = {
    config.vons, 'convert', '-',
    '--name-as', name_of(buf),
    '--line', tostring(line),
    '--utf8',
    '--width', tostring(config.width),
  }
  local ok, job = pcall(vim.fn.jobstart, cmd, {
    stdout_buffered = true,
    stderr_buffered = true,
    on_stdout = function(_, data) stdout = data end,
    on_stderr = function(_, data) stderr = data end,
    on_exit = function(_, code)
      if seq ~= state.seq then
        return
      end
      state.job = nil
      local lines
      if code == 0 then
        lines = clean(stdout)
      else
        lines = clean(stderr)
        if #lines == 0 then
          lines = { config.vons .. ' exited with ' .. code }
        end
      end
      state.shown_key = key
      show(lines)
    end,
  })
  if not ok or job <= 0 then
    state.shown_key = key
    show({ 'structogram: cannot run ' .. config.vons .. ' (the vons option of setup)' })
    return
  end
  state.job = job
  -- The unsaved text, not the file: what the user sees is what is drawn.
  local text = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  text[#text + 1] = ''
  vim.fn.chansend(job, text)
  vim.fn.chanclose(job, 'stdin')
end

local function schedule()
  if not state.timer then
    return
  end
  state.timer:stop()
  state.timer:start(config.delay, 0, vim.schedule_wrap(update))
end

function M.close()
  if state.group then
    vim.api.nvim_del_augroup_by_id(state.group)
    state.group = nil
  end
  if state.timer then
    state.timer:stop()
    state.timer:close()
    state.timer = nil
  end
  if state.job then
    pcall(vim.fn.jobstop, state.job)
    state.job = nil
  end
  state.seq = state.seq + 1
  local win = state.win
  state.win, state.buf, state.shown_key, state.lines = nil, nil, nil, {}
  if win and vim.api.nvim_win_is_valid(win) then
    vim.api.nvim_win_close(win, true)
  end
end

function M.open()
  if is_open() then
    return
  end
  M.close()
  local buf = vim.api.nvim_create_buf(false, true)
  vim.api.nvim_buf_set_option(buf, 'bufhidden', 'wipe')
  vim.api.nvim_buf_set_option(buf, 'filetype', 'structogram')
  local placeholder = { 'vons …' }
  state.buf = buf
  state.win = vim.api.nvim_open_win(buf, false, float_config(placeholder))
  vim.api.nvim_buf_set_lines(buf, 0, -1, false, placeholder)
  vim.api.nvim_buf_set_option(buf, 'modifiable', false)
  -- A diagram wrapped at the window's edge is no diagram.
  vim.api.nvim_win_set_option(state.win, 'wrap', false)
  vim.api.nvim_buf_set_keymap(buf, 'n', 'q', '', {
    noremap = true,
    nowait = true,
    callback = function() M.close() end,
  })

  state.timer = vim.loop.new_timer()
  state.group = vim.api.nvim_create_augroup('structogram', { clear = true })
  vim.api.nvim_create_autocmd(
    { 'CursorMoved', 'CursorMovedI', 'TextChanged', 'TextChangedI', 'BufEnter' },
    { group = state.group, callback = schedule })
  -- However the float goes (:q in it, <C-w>o), following stops with it;
  -- later, as a window cannot be closed while it closes.
  local win = state.win
  vim.api.nvim_create_autocmd('WinClosed', {
    group = state.group,
    pattern = tostring(win),
    callback = function()
      vim.schedule(function()
        if state.win == win then
          M.close()
        end
      end)
    end,
  })
  update()
end

function M.toggle()
  if is_open() then
    M.close()
  else
    M.open()
  end
end

-- The float's window and lines while open (nil and {} when closed).
function M.current()
  if not is_open() then
    return nil, {}
  end
  return state.win, state.lines
end

return M
