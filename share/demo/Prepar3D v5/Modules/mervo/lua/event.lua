-- Stand-in of the simulator's "event" module for syntax checks outside the simulator.
return require("stand_in_table")("event")
