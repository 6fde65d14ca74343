q = GUI.QuestionInputDialog(win)
function r:next(i)
  calls = calls .. 'id:' .. i .. ' '
  q:clear()
  q:add_button(i + 1, 'Next')
  q:show('Then?')
end
q.button_pressed_signal:connect(r, 'next')
q:add_button(1, 'Next')
q:show('Start?')
