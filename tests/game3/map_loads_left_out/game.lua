-- The level's gameplay script; the test puts what its file runs as it loads, and what its constructor runs, in the marked places.
@load@
class('HopperGame')
function HopperGame:__init__()
  @start@
end
return HopperGame
