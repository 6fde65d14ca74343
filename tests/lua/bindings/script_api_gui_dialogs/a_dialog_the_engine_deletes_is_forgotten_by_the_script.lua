-- The script of ScriptDialogs.ADialogTheEngineDeletesIsForgottenByTheScript.
mb = GUI.MessageBox(other, GUI.Window.SIZE_NORMAL)
wb = mb:get_window_box()
r = mb:get_ok_button()
other = nil
