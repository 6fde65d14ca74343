-- The script of a stored scene: each scene node that takes it runs scene_hooks.made() as it is made, as a scene's script does whatever it does then.
class('SceneReader')
function SceneReader:__init__()
  scene_hooks.made()
end
return SceneReader
