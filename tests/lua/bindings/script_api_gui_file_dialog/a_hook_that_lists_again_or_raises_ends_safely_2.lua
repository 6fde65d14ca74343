-- The script of ScriptFileDialog.AHookThatListsAgainOrRaisesEndsSafely.
function d:file_selected(f) error('hook failed') end
function d:ignore_filter() error('no answer') end
filter_error = select(2, pcall(d.add_filter, d, 'Text', 'b.'))
