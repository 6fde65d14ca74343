-- The script of ScriptParticles.AScriptEditsADescriptorAndStepsFrames.
p = ParticleSystemNode()
p:set('descriptors_number', 2)
p:set('systems/0/emission_rate', 20)
p:_process_callback(Node.CALLBACK_FLAG_NORMAL, 0.25)
