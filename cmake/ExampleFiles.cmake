# The files of examples/ that ship: installed into the program folder, listed
# in the help's Examples book and so in the uninstaller's list. What a run
# leaves in the folder (listings, states written by SAVE) is none of them.
# The test examples.shipped checks this list against the files git tracks.
set(MORVEX_EXAMPLE_FILES
  bjts.cat
  block_loop.prb
  ce_amplifier.dia
  ce_amplifier.prb
  dc_motor.prb
  dc_sweep.prb
  diode_iv.ftn
  divider.mod
  examples.lbr
  flyback.prb
  hold_series.prb
  ladder.mod
  ladder.prb
  mass_spring_damper.prb
  npn.mod
  opamp_lowpass.prb
  optimize.prb
  parameter_stepping.prb
  parts.cat
  pendulum.prb
  rc_filter_ac-s.lay
  rc_filter_ac.dia
  rc_filter_ac.prb
  rc_lowpass.dia
  rc_lowpass.prb
  rcstage.mod
  rectifier.prb
  rlc_operator_functions.prb
  rlc_transient_fourier.lay
  rlc_transient_fourier.prb
  sampled_loop.prb
  sensor.mod
  series_rlc.prb
  tank_valve.prb
  tankstate.init
  thermal_rc.prb
)
