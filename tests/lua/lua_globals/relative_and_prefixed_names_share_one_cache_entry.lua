-- The script of GlobalsTest.RelativeAndPrefixedNamesShareOneCacheEntry.
first = require('ui/menu.lua')
second = require('res://ui/menu.lua')
assert(first == second and first.name == 'menu')
assert(_global_scripts['res://ui/menu.lua'] == first)
