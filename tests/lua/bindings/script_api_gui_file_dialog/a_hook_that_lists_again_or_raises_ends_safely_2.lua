-- The script of ScriptFileDialog.AHookThatListsAgainOrRaisesEndsSafely.
function d:file_selected(f) error('hook failed') end
function d:ignore_filter() error('no answer') end
d:add_filter('Text', 'b.')
