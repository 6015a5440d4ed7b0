-- User functions for this aircraft
-- Functions added here appear in the action menu under "<Module> User functions".
-- MERVO never overwrites this file.

-- ## My aircraft functions ##
