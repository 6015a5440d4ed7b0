-- FSX Default config-hid.lua @ 2612131600 (MERVO 2.0.0.1) --

-- ## Saitek X52 ## (06A3075C0) ## {NoSerNum} ############

JSTK["06A3075C0"][5]="Gear_toggle"
JSTK2["06A3075C0"][5]="Spoilers_on"
JSTK2rl["06A3075C0"][5]="Spoilers_off"
JSTK["06A3075C0"][6]="Flaps_upfast"
JSTKrl["06A3075C0"][6]="Flaps_dnfast"
JSTK["06A3075C0"][301]="Flaps_up"
JSTK["06A3075C0"][305]="Flaps_dn"

-- ## Thrustmaster Yoke ## (044F04090) ## {NoSerNum} ############

JSTK["044F04090"][1]="Gear_toggle"

