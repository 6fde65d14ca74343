-- Runs the files under "cases/" through dofile and loadfile and prints, one line each, what every call gives
-- or raises. Run by the program on files that begin with a byte order mark, and by lua5.1 on the same files
-- without it: the two outputs must be the same.

-- The count of the values, then each; a text as it is (the program's tostring
-- and print pass bytes past ASCII on as UTF-8), those bytes by number.
local function show(...)
	local out = { tostring(select("#", ...)) }
	for i = 1, select("#", ...) do
		local v = select(i, ...)
		out[#out + 1] = type(v) == "string" and v or type(v) == "function" and "function" or tostring(v)
	end
	return (string.gsub(table.concat(out, " "), "[\128-\255]", function(c) return "\\" .. string.byte(c) end))
end

local names = { "values", "hash_line", "hash_only", "syntax", "raises", "empty", "mark_only", "source", "windows_lines",
	"mark_begun", "varargs", "none", "dumped" }

-- A chunk compiled here: a binary file is read as Lua 5.1 reads one (in the
-- program's run, after a mark like the other files).
local mark = rawget(_G, "Variant") and "\239\187\191" or ""
local dumped = io.open("cases/dumped.lua", "wb")
dumped:write(mark, string.dump(function(...) return 42, select("#", ...) end))
dumped:close()

for _, name in ipairs(names) do
	local path = "cases/" .. name .. ".lua"
	print(name, "dofile", show(pcall(dofile, path)))
	local chunk, message = loadfile(path)
	print(name, "loadfile", show(type(chunk), message))
	if chunk then
		print(name, "run", show(pcall(chunk, "a", "b")))
	end
end

-- Not a file: a folder, a number for a name, no name at all.
print("folder", show(pcall(dofile, "cases")), show(loadfile("cases")))
print("number", show(pcall(dofile, 42)), show(loadfile(42)))
print("table", show(pcall(dofile, {})), show(pcall(loadfile, {})))
print("called", show(pcall(function() return dofile({}) end)))
-- Standard input: read once by loadfile, which leaves nothing for dofile.
local from_stdin, stdin_message = loadfile()
print("stdin", show(type(from_stdin), stdin_message), show(pcall(from_stdin or type, "x")))
print("stdin again", show(pcall(dofile)))
