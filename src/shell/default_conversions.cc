/*
 * Binds each of the three conversions to the function that carries it out, as the table main
 * passes to RunCorvane.
 */
#include "bw2qwk/convert_blue_wave_to_qwk.h"
#include "bw2rep/run_blue_wave_to_rep.h"
#include "rep2bw/run_rep_to_blue_wave.h"
#include "shell/run_corvane.h"

namespace corvane {

ConversionEntries DefaultConversions() {
  return ConversionEntries{
      .blue_wave_to_qwk = ConvertBlueWaveToQwk,
      .blue_wave_to_rep = RunBlueWaveToRep,
      .rep_to_blue_wave = RunRepToBlueWave,
  };
}

}  // namespace corvane
