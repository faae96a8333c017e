#!/usr/bin/env python3
"""Writes the calibration dialog's confirmation sound: a soft two-note chime.

1.6 s of 16-bit PCM, two channels, 24 kHz, as the dialog plays it from the Qt resources.
The output is the same on every run, so the WAV in the repository can be checked against it:
    python3 res/sound/make_sound.py res/sound/confirm.wav
"""

import math
import struct
import sys
import wave

RATE = 24000
SECONDS = 1.6
CHANNELS = 2
PEAK = 0.45 * 32767

# (start in seconds, frequency in Hz): a rising fifth, each note with a few harmonics.
NOTES = [(0.0, 880.0), (0.18, 1318.5)]
HARMONICS = [(1, 1.0), (2, 0.35), (3, 0.12)]


def sample(t):
    value = 0.0
    for start, freq in NOTES:
        u = t - start
        if u < 0:
            continue
        attack = min(1.0, u / 0.005)  # 5 ms rise: no click
        decay = math.exp(-u * 3.2)
        for k, weight in HARMONICS:
            value += attack * decay * weight * math.sin(2 * math.pi * freq * k * u) * math.exp(-u * k)
    # A 20 ms fade at the very end, so the last sample is silence.
    tail = min(1.0, (SECONDS - t) / 0.02)
    return value * tail / 2.4


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "confirm.wav"
    frames = bytearray()
    for i in range(int(RATE * SECONDS)):
        v = int(round(max(-1.0, min(1.0, sample(i / RATE))) * PEAK))
        frames += struct.pack("<hh", v, v)
    with wave.open(path, "wb") as w:
        w.setnchannels(CHANNELS)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
