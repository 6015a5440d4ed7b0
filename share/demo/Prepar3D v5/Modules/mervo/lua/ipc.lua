-- Stand-in of the simulator's "ipc" module for syntax checks outside the simulator.
return require("stand_in_table")("ipc")
