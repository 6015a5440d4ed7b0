-- MERVO framework start script, run by FSUIPC as the Lua plug-in "mervo".
-- The libraries, system scripts and aircraft modules live in the mervo folder beside it;
-- MERVO writes the configuration files it reads into mervo-cfg.
ipc.log("MERVO:: *** STARTING MERVO ***")
