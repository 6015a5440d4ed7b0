-- Stand-in of the simulator's "com" module for syntax checks outside the simulator.
return require("stand_in_table")("com")
