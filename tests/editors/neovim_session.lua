-- One editing session in headless Neovim through editors/neovim.lua, run by run.sh:
--   nvim --headless -u NONE -i NONE -n -c "luafile neovim_session.lua"
-- with TARNU_LSP (the launcher, read by the recipe), TARNU_RECIPE and TARNU_FIXTURE (a copy of
-- hash_lock.simf) in the environment. Prints one line per probe and quits with status 1 if any failed.

local recipe = assert(os.getenv("TARNU_RECIPE"), "TARNU_RECIPE not set")
local fixture = assert(os.getenv("TARNU_FIXTURE"), "TARNU_FIXTURE not set")
-- Generous for a loaded machine, and short enough that every probe reports before run.sh's limit.
local CONNECT_MS = 15000  -- for the server to start and answer initialize
local WAIT_MS = 5000      -- for each answer after that
local EXIT_MS = 2000      -- for the server to end after the editor's shutdown

local failed = 0
local function probe(name, ok, detail)
  if not ok then
    failed = failed + 1
  end
  io.stdout:write(string.format("%s %s%s\n", ok and "PASS" or "FAIL", name, detail and (": " .. detail) or ""))
  return ok
end

-- Everything the editor shows as a warning or an error, from the client or from the session.
local shown = {}
local notify = vim.notify
vim.notify = function(message, level, ...)
  if level and level >= vim.log.levels.WARN then
    table.insert(shown, tostring(message))
  end
  return notify(message, level, ...)
end
local err_writeln = vim.api.nvim_err_writeln
vim.api.nvim_err_writeln = function(message)
  table.insert(shown, message)
  return err_writeln(message)
end

-- The server's log messages, as the client receives them.
local logged = {}
local log_handler = vim.lsp.handlers["window/logMessage"]
vim.lsp.handlers["window/logMessage"] = function(err, result, ctx, config)
  table.insert(logged, result.message)
  return log_handler(err, result, ctx, config)
end

local function wait_for_log(message)
  return vim.wait(WAIT_MS, function()
    return vim.tbl_contains(logged, message)
  end, 20)
end

local function tarnu_client(buf)
  for _, client in pairs((vim.lsp.get_clients or vim.lsp.get_active_clients)()) do
    if client.name == "tarnu" and vim.lsp.buf_is_attached(buf, client.id) then
      return client
    end
  end
end

-- 0-based line and column of the first occurrence of `text` in the buffer.
local function position_of(buf, text)
  for number, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    local column = line:find(text, 1, true)
    if column then
      return number - 1, column - 1
    end
  end
  error("not in the buffer: " .. text)
end

-- The single answer of the tarnu client to `method` at the cursor placed on `text`, or nil and why not.
local function request_at(buf, method, text)
  local line, column = position_of(buf, text)
  vim.api.nvim_win_set_cursor(0, { line + 1, column })
  local replies, err = vim.lsp.buf_request_sync(buf, method, vim.lsp.util.make_position_params(), WAIT_MS)
  if not replies then
    return nil, method .. " got no answer: " .. tostring(err)
  end
  local _, reply = next(replies)
  if not reply or reply.error or reply.err then
    return nil, method .. " failed: " .. vim.inspect(reply)
  end
  return reply.result
end

-- First line of the hover page as the editor lays it out in its hover window.
local function hover_title(buf, text)
  local result, err = request_at(buf, "textDocument/hover", text)
  if not result then
    return nil, err or "null hover"
  end
  for _, line in ipairs(vim.lsp.util.convert_input_to_markdown_lines(result.contents)) do
    if line ~= "" then
      return line
    end
  end
  return nil, "empty hover"
end

local function check_hover(buf, name, text, title)
  local got, err = hover_title(buf, text)
  probe(name, got == title, string.format("expected %q, got %s", title, got and string.format("%q", got) or err))
end

local function read(path)
  local file = io.open(path, "rb")
  if not file then
    return ""
  end
  local text = file:read("*a")
  file:close()
  return text
end

-- Whether process `pid` still runs (a zombie waiting to be reaped has ended).
local function running(pid)
  local state = read("/proc/" .. pid .. "/stat"):match("^%d+ %b() (%a)")
  return state ~= nil and state ~= "Z"
end

-- The server's process id: Neovim 0.7 keeps it in client.rpc; later versions do not show it, and the
-- server is then the child of this editor that runs the launcher.
local function server_pid(client)
  if client.rpc.pid then
    return client.rpc.pid
  end
  for _, children in ipairs(vim.fn.glob("/proc/" .. vim.fn.getpid() .. "/task/*/children", false, true)) do
    for pid in read(children):gmatch("%d+") do
      if read("/proc/" .. pid .. "/cmdline"):find(os.getenv("TARNU_LSP"), 1, true) then
        return tonumber(pid)
      end
    end
  end
end

local function session()
  vim.cmd("luafile " .. vim.fn.fnameescape(recipe))
  vim.cmd("edit " .. vim.fn.fnameescape(fixture))
  local buf = vim.api.nvim_get_current_buf()
  local uri = vim.uri_from_bufnr(buf)

  local connected = vim.wait(CONNECT_MS, function()
    local client = tarnu_client(buf)
    return client ~= nil and client.initialized == true
  end, 20)
  if not probe("connect", connected and wait_for_log("Tarnu Language Server initialized!"),
               "filetype " .. vim.bo[buf].filetype) then
    return
  end
  probe("open reaches the server", wait_for_log("File opened: " .. uri), uri)

  check_hover(buf, "hover on a keyword", "fn hash_preimage", "# `fn` - Function Declaration")
  check_hover(buf, "hover on a function of the document", "hash_preimage(witness",
              "# `hash_preimage` - User-Defined Function")

  -- The outline: the functions of the contract, in order, as vim.lsp.buf.document_symbol() lists them.
  local symbols, symbols_err = vim.lsp.buf_request_sync(buf, "textDocument/documentSymbol",
    { textDocument = vim.lsp.util.make_text_document_params(buf) }, WAIT_MS)
  local names = {}
  if symbols then
    local _, reply = next(symbols)
    for _, item in ipairs(reply and reply.result and vim.lsp.util.symbols_to_items(reply.result, buf) or {}) do
      table.insert(names, (item.text:gsub("^%[%a+%] ", "")))
    end
  end
  probe("document symbols list the functions", table.concat(names, ",") == "hash_preimage,main",
        symbols and table.concat(names, ",") or tostring(symbols_err))

  -- After `jet::` the server offers the jets, and nothing else.
  local result, err = request_at(buf, "textDocument/completion", "sha_256_ctx_8_init")
  local labels = {}
  for _, item in ipairs(result and vim.lsp.util.text_document_completion_list_to_complete_items(result, "") or {}) do
    labels[item.word] = true
  end
  probe("completion after jet:: offers the jets",
        labels["sha_256_ctx_8_init"] and labels["bip_0340_verify"] and not labels["let"],
        result and (vim.tbl_count(labels) .. " items") or err)

  vim.api.nvim_buf_set_lines(buf, -1, -1, false, {
    "",
    "fn double_hash(preimage: u256) -> u256 {",
    "    hash_preimage(hash_preimage(preimage))",
    "}",
  })
  probe("edit reaches the server", wait_for_log("File changed: " .. uri), "waited for \"File changed: " .. uri .. "\"")
  check_hover(buf, "hover on a function added by the edit", "double_hash", "# `double_hash` - User-Defined Function")

  -- Go to definition: from the call in main to the function's name.
  local line, column = position_of(buf, "hash_preimage(witness")
  vim.api.nvim_win_set_cursor(0, { line + 1, column })
  vim.lsp.buf.definition()
  local def_line, def_column = position_of(buf, "hash_preimage(preimage: u256)")
  local moved = vim.wait(WAIT_MS, function()
    local cursor = vim.api.nvim_win_get_cursor(0)
    return cursor[1] == def_line + 1 and cursor[2] == def_column
  end, 20)
  probe("definition moves the cursor to the function", moved, vim.inspect(vim.api.nvim_win_get_cursor(0)))

  -- Rename across the file: the parameter and its use.
  line, column = position_of(buf, "preimage: u256) -> u256 {")
  vim.api.nvim_win_set_cursor(0, { line + 1, column })
  vim.lsp.buf.rename("secret")
  local renamed = vim.wait(WAIT_MS, function()
    local text = table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), "\n")
    return text:find("fn hash_preimage(secret: u256)", 1, true) ~= nil
      and text:find("sha_256_ctx_8_add_32(ctx, secret)", 1, true) ~= nil
  end, 20)
  probe("rename changes the declaration and its use", renamed)

  -- A brace never closed is reported, and the report goes once it is closed.
  local function unclosed()
    for _, diagnostic in ipairs(vim.diagnostic.get(buf)) do
      if diagnostic.message:find("never closed", 1, true) then
        return true
      end
    end
    return false
  end
  local last = vim.api.nvim_buf_line_count(buf)
  vim.api.nvim_buf_set_lines(buf, last, last, false, { "fn broken() {" })
  probe("an unclosed brace is reported", vim.wait(WAIT_MS, unclosed, 20),
        vim.inspect(vim.tbl_map(function(d) return d.message end, vim.diagnostic.get(buf))))
  vim.api.nvim_buf_set_lines(buf, last + 1, last + 1, false, { "}" })
  probe("the report goes once the brace is closed", vim.wait(WAIT_MS, function() return not unclosed() end, 20))

  -- The editor's own stop: shutdown, then exit once shutdown has been answered without error.
  local client = tarnu_client(buf)
  local pid = server_pid(client)
  if not probe("server pid known", type(pid) == "number" and running(pid), "pid " .. tostring(pid)) then
    return
  end
  local shutdown
  local request = client.rpc.request
  client.rpc.request = function(method, params, callback, ...)
    if method == "shutdown" then
      local answer = callback
      callback = function(err, result)
        shutdown = { err = err, result = result }
        return answer(err, result)
      end
    end
    return request(method, params, callback, ...)
  end
  vim.lsp.stop_client(client.id)
  vim.wait(WAIT_MS, function()
    return shutdown ~= nil
  end, 20)
  probe("shutdown answered without error", shutdown ~= nil and shutdown.err == nil,
        shutdown and (shutdown.err and vim.inspect(shutdown.err) or "result " .. vim.inspect(shutdown.result)) or "no answer")
  local ended = vim.wait(EXIT_MS, function()
    return not running(pid)
  end, 20)
  probe("server ended after exit, editor still running", ended,
        ended and ("pid " .. pid) or string.format("pid %d still running %d ms after shutdown", pid, EXIT_MS))
  -- Let a message about the way the server ended arrive before looking.
  vim.wait(300)
end

local ok, err = pcall(session)
probe("session ran to its end", ok, err)
probe("no warning or error shown", #shown == 0, #shown > 0 and table.concat(shown, " | ") or nil)
probe("no error message left in v:errmsg", vim.v.errmsg == "", vim.v.errmsg ~= "" and vim.v.errmsg or nil)
io.stdout:write(string.format("%d probes failed\n", failed))
vim.cmd(failed == 0 and "qall!" or "cquit 1")
