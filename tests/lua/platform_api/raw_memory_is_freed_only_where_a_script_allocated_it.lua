-- The script of PlatformApi.RawMemoryIsFreedOnlyWhereAScriptAllocatedIt.
block = Memory:alloc_static(64, 'script block')
bigger = Memory:realloc_static(block, 128)
Memory:free_static(bigger)
