-- Run by FSUIPC once its IPC interface is ready: start the MERVO framework.
ipc.runlua("mervo")
