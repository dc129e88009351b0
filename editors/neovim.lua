-- Tarnu for Simplicity (*.simf) in Neovim 0.7 or later: source this file from init.lua
-- (dofile("/path/to/editors/neovim.lua")) or init.vim (luafile /path/to/editors/neovim.lua).
--
-- The launcher is taken from vim.g.tarnu_lsp, else from the environment variable TARNU_LSP, else it is
-- tarnu-lsp as found on the PATH, where installing the wheel puts it. To run a source build instead, set
-- one of the first two (or the default below) to the absolute path of its build/tarnu-lsp.
local default_launcher = "tarnu-lsp"

local function launcher()
  return vim.g.tarnu_lsp or os.getenv("TARNU_LSP") or default_launcher
end

-- The nearest folder above the buffer's file that holds .git (a folder, or a file in a worktree), else the
-- current directory: one server per such root.
local function root_dir(buf)
  local dir = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(buf), ":p:h")
  while true do
    if (vim.uv or vim.loop).fs_stat(dir .. "/.git") then
      return dir
    end
    local parent = vim.fn.fnamemodify(dir, ":h")
    if parent == dir then
      return vim.fn.getcwd()
    end
    dir = parent
  end
end

-- Before 0.8 there is no vim.lsp.start: start_client starts a server, buf_attach_client attaches a buffer
-- to it, and this table keeps one running client per root.
local clients = {}

local function start_or_attach(buf, config)
  if vim.lsp.start then
    vim.lsp.start(config, { bufnr = buf })
    return
  end
  local id = clients[config.root_dir]
  local client = id and vim.lsp.get_client_by_id(id)
  if not client or client.is_stopped() then
    id = vim.lsp.start_client(config)
    clients[config.root_dir] = id
  end
  if id then
    vim.lsp.buf_attach_client(buf, id)
  end
end

local group = vim.api.nvim_create_augroup("tarnu", { clear = true })

vim.api.nvim_create_autocmd({ "BufNewFile", "BufRead" }, {
  group = group,
  pattern = "*.simf",
  command = "setfiletype simplicity",
})

vim.api.nvim_create_autocmd("FileType", {
  group = group,
  pattern = "simplicity",
  callback = function(event)
    vim.bo[event.buf].commentstring = "// %s"
    start_or_attach(event.buf, {
      name = "tarnu",
      cmd = { launcher(), "--stdio" },
      root_dir = root_dir(event.buf),
      -- Every language feature: outline, folding, semantic highlighting, navigation, rename and the rest.
      init_options = { features = "all" },
    })
  end,
})
