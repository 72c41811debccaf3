#!/usr/bin/env python3
# The game's sounds and music, made by synthesis. Writes 16-bit WAV files into the folder given
# (effects mono, music stereo, 44100 Hz); scripts/make-sounds encodes them to Ogg Vorbis.
#
# Animal voices are a source (a pulse train with a pitch contour, jitter and roughness, or
# noise) shaped by resonant filters at the formants of the call and by an envelope. Music loops
# are rendered on a circle: every note or reverb tail that rings past the end of the loop is
# folded back onto its start, so the loop joins without a click.
#
# Every random draw comes from a generator seeded per sound, so the output is the same on every
# run with the same numpy.
#
# Contents: 1. building blocks  2. voices  3. effects and jingles  4. music  5. main
import math
import os
import sys
import wave

import numpy as np

RATE = 44100

# ---- 1. Building blocks ---------------------------------------------------------------------


def seconds(n):
    return int(round(n * RATE))


def timeline(dur):
    return np.arange(seconds(dur)) / RATE


def biquad(x, kind, f0, q=0.707, gain_db=0.0):
    """One RBJ biquad over the whole signal (a direct-form loop; effects are short)."""
    w = 2 * math.pi * f0 / RATE
    alpha = math.sin(w) / (2 * q)
    c = math.cos(w)
    if kind == "lp":
        b = [(1 - c) / 2, 1 - c, (1 - c) / 2]
        a = [1 + alpha, -2 * c, 1 - alpha]
    elif kind == "hp":
        b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
        a = [1 + alpha, -2 * c, 1 - alpha]
    elif kind == "bp":  # peak gain 1 at f0
        b = [alpha, 0.0, -alpha]
        a = [1 + alpha, -2 * c, 1 - alpha]
    else:
        raise ValueError(kind)
    b0, b1, b2 = (v / a[0] for v in b)
    a1, a2 = a[1] / a[0], a[2] / a[0]
    y = np.zeros_like(x)
    x1 = x2 = y1 = y2 = 0.0
    xs = x.tolist()
    out = [0.0] * len(xs)
    for i, v in enumerate(xs):
        r = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, r
        out[i] = r
    y[:] = out
    return y


def formants(src, bands):
    """Parallel resonances: bands are (frequency, bandwidth in Hz, gain)."""
    out = np.zeros_like(src)
    for f, bw, g in bands:
        out += g * biquad(src, "bp", f, q=f / bw)
    return out


def pulse_train(f0, rng, jitter=0.0, shimmer=0.0, tilt=1.0):
    """A glottal-like source following the pitch contour f0 (Hz per sample): band-limited
    harmonics with a spectral tilt, so it stays clean at any pitch."""
    f = f0 * (1 + jitter * smooth_noise(len(f0), 40, rng))
    phase = 2 * math.pi * np.cumsum(f) / RATE
    out = np.zeros(len(f0))
    top = RATE / 2 * 0.9
    for k in range(1, 60):
        amp = 1.0 / k**tilt
        audible = (k * f) < top
        if not audible.any():
            break
        out += amp * np.sin(k * phase) * audible
    if shimmer:
        out *= 1 + shimmer * smooth_noise(len(f0), 60, rng)
    return out


def smooth_noise(n, rate_hz, rng):
    """Noise in -1..1 that changes about rate_hz times a second (linear between draws)."""
    points = max(2, int(n / RATE * rate_hz) + 2)
    v = rng.uniform(-1, 1, points)
    return np.interp(np.linspace(0, points - 1, n), np.arange(points), v)


def contour(dur, points):
    """A pitch or level contour through (time fraction, value) points, smoothed by a cosine."""
    n = seconds(dur)
    t = np.linspace(0, 1, n)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = np.empty(n)
    for i in range(len(xs) - 1):
        m = (t >= xs[i]) & (t <= xs[i + 1])
        u = (t[m] - xs[i]) / max(1e-9, xs[i + 1] - xs[i])
        s = 0.5 - 0.5 * np.cos(math.pi * u)
        out[m] = ys[i] + (ys[i + 1] - ys[i]) * s
    return out


def envelope(dur, attack, release, hold_level=1.0, curve=2.0):
    """Rises over `attack` s, falls over the last `release` s (curved), flat between."""
    n = seconds(dur)
    e = np.full(n, hold_level)
    a = min(n, seconds(attack))
    r = min(n - a, seconds(release))
    if a:
        e[:a] = hold_level * (np.linspace(0, 1, a) ** 0.7)
    if r:
        e[n - r :] *= np.linspace(1, 0, r) ** curve
    return e


def perc(dur, decay, attack=0.002):
    """An exponential decay with a short attack (time constant `decay` s)."""
    t = timeline(dur)
    e = np.exp(-t / decay)
    a = seconds(attack)
    if a:
        e[:a] *= np.linspace(0, 1, a)
    e[-seconds(0.004) :] *= np.linspace(1, 0, seconds(0.004))
    return e


def normalise(x, peak=0.85):
    m = np.max(np.abs(x))
    return x * (peak / m) if m > 0 else x


def place(total, parts):
    """Mixes (start time, signal) parts into one signal of `total` seconds."""
    out = np.zeros(seconds(total))
    for start, sig in parts:
        i = seconds(start)
        n = min(len(sig), len(out) - i)
        out[i : i + n] += sig[:n]
    return out


def fade_edges(x, ms=4):
    n = min(len(x) // 2, seconds(ms / 1000))
    if n:
        x[:n] *= np.linspace(0, 1, n)
        x[-n:] *= np.linspace(1, 0, n)
    return x


# ---- 2. Voices ------------------------------------------------------------------------------


def bark(rng, f_start=420, f_peak=620, f_end=300, dur=0.34, form=(650, 1150, 2500), breath=0.25):
    """A dog's bark: a fast onset with a noisy burst, the pitch rising then falling, the mouth
    closing (formants dropping) as it ends."""
    f0 = contour(dur, [(0, f_start), (0.18, f_peak), (0.55, f_end * 1.2), (1, f_end)])
    src = pulse_train(f0, rng, jitter=0.02, shimmer=0.15, tilt=1.1)
    src += breath * rng.standard_normal(len(src)) * np.exp(-timeline(dur) / 0.05)
    # The mouth closes: two time slices through falling formants, cross-faded.
    half = formants(src, [(form[0], 180, 1.0), (form[1], 220, 0.7), (form[2], 400, 0.3)])
    shut = formants(src, [(form[0] * 0.6, 160, 1.0), (form[1] * 0.75, 200, 0.5), (form[2] * 0.9, 400, 0.2)])
    mix = contour(dur, [(0, 0), (0.45, 0.15), (1, 1)])
    out = half * (1 - mix) + shut * mix
    env = contour(dur, [(0, 0), (0.04, 1), (0.3, 0.8), (0.75, 0.25), (1, 0)])
    return normalise(fade_edges(out * env))


def howl(rng, dur=2.6, lo=330, hi=560, end=420, vib=5.0):
    """A long howl: a slow glide up, a held note with vibrato, a falling end; an "oo" vowel
    opening to "ow"."""
    f0 = contour(dur, [(0, lo), (0.25, hi), (0.7, hi * 0.97), (1, end)])
    t = timeline(dur)
    f0 = f0 * (1 + 0.012 * np.sin(2 * math.pi * vib * t) * contour(dur, [(0, 0), (0.3, 1), (1, 1)]))
    src = pulse_train(f0, rng, jitter=0.008, shimmer=0.05, tilt=1.6)
    oo = formants(src, [(380, 120, 1.0), (950, 180, 0.4), (2400, 300, 0.08)])
    ow = formants(src, [(650, 150, 1.0), (1100, 200, 0.5), (2500, 300, 0.1)])
    mix = contour(dur, [(0, 0), (0.35, 0.8), (0.8, 0.6), (1, 0.1)])
    out = oo * (1 - mix) + ow * mix
    out += 0.02 * biquad(rng.standard_normal(len(t)), "bp", 1200, q=0.8)
    env = contour(dur, [(0, 0), (0.12, 0.8), (0.3, 1), (0.8, 0.9), (1, 0)])
    return normalise(fade_edges(out * env))


def growl(rng, dur=1.3, f=95):
    """A low growl: a rough, rumbling pitch with a fast flutter of the throat."""
    t = timeline(dur)
    f0 = contour(dur, [(0, f * 0.9), (0.3, f * 1.1), (0.7, f), (1, f * 0.85)])
    src = pulse_train(f0, rng, jitter=0.08, shimmer=0.4, tilt=0.9)
    flutter = 0.55 + 0.45 * np.sin(2 * math.pi * (24 + 4 * smooth_noise(len(t), 3, rng)) * t)
    src = src * flutter + 0.25 * rng.standard_normal(len(t)) * flutter
    out = formants(src, [(420, 150, 1.0), (900, 200, 0.6), (2200, 400, 0.15)])
    env = contour(dur, [(0, 0), (0.12, 0.9), (0.5, 1), (0.85, 0.8), (1, 0)])
    return normalise(fade_edges(out * env), 0.8)


def whine(rng, dur=0.9):
    f0 = contour(dur, [(0, 900), (0.3, 1250), (0.7, 1100), (1, 800)])
    src = pulse_train(f0, rng, jitter=0.01, shimmer=0.1, tilt=1.8)
    out = formants(src, [(1300, 300, 1.0), (2600, 500, 0.4)])
    env = contour(dur, [(0, 0), (0.1, 0.8), (0.4, 1), (1, 0)])
    return normalise(fade_edges(out * env), 0.6)


def bleat(rng, dur=0.95, f=310, trem=7.5, form=(820, 1350, 2600), nasal=0.0):
    """A sheep's "baa": a wavering pitch whose loudness trembles, an open "a" vowel."""
    t = timeline(dur)
    f0 = contour(dur, [(0, f * 0.92), (0.15, f * 1.05), (0.8, f), (1, f * 0.85)])
    wobble = np.sin(2 * math.pi * trem * t)
    f0 = f0 * (1 + 0.05 * wobble)
    src = pulse_train(f0, rng, jitter=0.025, shimmer=0.2, tilt=1.0)
    bands = [(form[0], 160, 1.0), (form[1], 200, 0.6), (form[2], 350, 0.25)]
    if nasal:
        bands.append((250, 80, nasal))
    out = formants(src, bands) * (0.65 + 0.35 * wobble)
    env = contour(dur, [(0, 0), (0.06, 0.9), (0.2, 1), (0.75, 0.7), (1, 0)])
    return normalise(fade_edges(out * env))


def moo(rng, dur=1.7):
    """A cow's "moo": a low voice, the mouth opening from "mm" to "oo" and closing again."""
    f0 = contour(dur, [(0, 105), (0.25, 135), (0.7, 125), (1, 95)])
    src = pulse_train(f0, rng, jitter=0.015, shimmer=0.08, tilt=1.2)
    mm = formants(src, [(260, 90, 1.0), (800, 200, 0.15)])
    oo = formants(src, [(450, 120, 1.0), (850, 180, 0.5), (2300, 300, 0.08)])
    mix = contour(dur, [(0, 0), (0.25, 1), (0.75, 0.9), (1, 0.2)])
    out = mm * (1 - mix) + oo * mix
    env = contour(dur, [(0, 0), (0.12, 0.8), (0.4, 1), (0.85, 0.7), (1, 0)])
    return normalise(fade_edges(out * env))


def cluck(rng):
    """A hen's "buk-buk-bagawk": short throaty pulses and a longer rising one."""
    parts = []
    at = 0.0
    for i, (d, f) in enumerate([(0.07, 420), (0.07, 440), (0.06, 430), (0.16, 520)]):
        f0 = contour(d, [(0, f), (0.5, f * (1.3 if i == 3 else 1.1)), (1, f * 0.9)])
        src = pulse_train(f0, rng, jitter=0.04, shimmer=0.3, tilt=0.8)
        src += 0.3 * rng.standard_normal(len(src))
        out = formants(src, [(1100, 250, 1.0), (2200, 400, 0.5)])
        env = contour(d, [(0, 0), (0.15, 1), (0.6, 0.7), (1, 0)])
        parts.append((at, out * env))
        at += d + (0.05 if i < 2 else 0.09)
    return normalise(place(at + 0.02, parts))


def roar(rng, dur=1.6):
    """A big cat's roar: a noisy, rough low voice that swells and falls in pitch."""
    t = timeline(dur)
    f0 = contour(dur, [(0, 140), (0.25, 175), (1, 85)])
    src = pulse_train(f0, rng, jitter=0.1, shimmer=0.5, tilt=0.8)
    src += 0.6 * rng.standard_normal(len(t)) * contour(dur, [(0, 1), (0.3, 0.6), (1, 0.8)])
    flutter = 0.7 + 0.3 * np.sin(2 * math.pi * 30 * t)
    out = formants(src * flutter, [(550, 250, 1.0), (1050, 300, 0.7), (2300, 500, 0.25)])
    env = contour(dur, [(0, 0), (0.1, 0.7), (0.3, 1), (0.7, 0.6), (1, 0)])
    return normalise(fade_edges(out * env))


def snake_hiss(rng, dur=1.4):
    t = timeline(dur)
    n = rng.standard_normal(len(t))
    out = biquad(biquad(n, "hp", 3500, q=0.7), "lp", 9000, q=0.6)
    out += 0.4 * biquad(n, "bp", 6000, q=2.0)
    out *= 1 + 0.15 * np.sin(2 * math.pi * 9 * t)
    env = contour(dur, [(0, 0), (0.3, 1), (0.8, 0.9), (1, 0)])
    return normalise(fade_edges(out * env), 0.6)


def bird_chirp(rng):
    parts = []
    at = 0.0
    for i in range(4):
        d = 0.06 + 0.02 * (i % 2)
        t = timeline(d)
        f = contour(d, [(0, 3200 + 200 * i), (0.5, 4600), (1, 3800)])
        tone = np.sin(2 * math.pi * np.cumsum(f) / RATE) * (1 + 0.3 * np.sin(2 * math.pi * 60 * t))
        parts.append((at, tone * contour(d, [(0, 0), (0.2, 1), (1, 0)])))
        at += d + 0.035
    return normalise(place(at + 0.02, parts), 0.6)


# ---- 3. Effects and jingles -----------------------------------------------------------------


def step_grass(rng):
    d = 0.18
    n = rng.standard_normal(seconds(d))
    body = biquad(n, "lp", 1800, q=0.7)
    crackle = biquad(n * (rng.random(len(n)) > 0.8), "hp", 3000, q=0.7) * 0.5
    env = contour(d, [(0, 0), (0.08, 1), (0.3, 0.5), (1, 0)])
    return normalise(fade_edges((body + crackle) * env), 0.5)


def step_wood(rng):
    d = 0.16
    t = timeline(d)
    knock = np.sin(2 * math.pi * 190 * t) * np.exp(-t / 0.035) + 0.6 * np.sin(2 * math.pi * 430 * t) * np.exp(-t / 0.02)
    knock += 0.3 * biquad(rng.standard_normal(len(t)), "bp", 1500, q=1.5) * np.exp(-t / 0.008)
    return normalise(fade_edges(knock * perc(d, 0.06)), 0.55)


def splash(rng):
    d = 0.9
    t = timeline(d)
    n = rng.standard_normal(len(t))
    wash = biquad(n, "lp", 2500, q=0.6) * contour(d, [(0, 0), (0.04, 1), (0.3, 0.4), (1, 0)])
    spray = biquad(n, "hp", 4000, q=0.6) * contour(d, [(0, 0), (0.02, 1), (0.2, 0.2), (1, 0)]) * 0.6
    bubbles = []
    for i in range(9):
        bd = 0.05 + 0.04 * rng.random()
        f = contour(bd, [(0, 500 + 900 * rng.random()), (1, 1400 + 900 * rng.random())])
        b = np.sin(2 * math.pi * np.cumsum(f) / RATE) * perc(bd, bd / 3)
        bubbles.append((0.08 + 0.6 * rng.random(), 0.35 * b))
    return normalise(fade_edges(wash + spray + place(d, bubbles)))


def eat(rng):
    parts = []
    for i in range(4):
        d = 0.09
        n = rng.standard_normal(seconds(d))
        crunch = biquad(n * (rng.random(len(n)) > 0.6), "bp", 1800 + 400 * i, q=1.2)
        thud = biquad(n, "lp", 400, q=0.7) * 0.8
        parts.append((0.16 * i, (crunch + thud) * perc(d, 0.03)))
    return normalise(place(0.7, parts), 0.6)


def drink(rng):
    parts = []
    for i in range(5):
        d = 0.07
        f = contour(d, [(0, 350 + 30 * i), (1, 950 + 40 * i)])
        lap = np.sin(2 * math.pi * np.cumsum(f) / RATE) * perc(d, 0.025)
        lap += 0.2 * biquad(rng.standard_normal(seconds(d)), "bp", 2500, q=2) * perc(d, 0.01)
        parts.append((0.14 * i, lap))
    return normalise(place(0.8, parts), 0.55)


def hit(rng):
    d = 0.28
    t = timeline(d)
    f = contour(d, [(0, 140), (0.3, 70), (1, 55)])
    thump = np.sin(2 * math.pi * np.cumsum(f) / RATE) * np.exp(-t / 0.08)
    smack = biquad(rng.standard_normal(len(t)), "bp", 1200, q=0.9) * np.exp(-t / 0.02)
    return normalise(fade_edges(thump + 0.7 * smack), 0.8)


def click(rng):
    d = 0.05
    t = timeline(d)
    tick = np.sin(2 * math.pi * 2100 * t) * np.exp(-t / 0.004) + 0.5 * np.sin(2 * math.pi * 1050 * t) * np.exp(-t / 0.01)
    return normalise(fade_edges(tick, 1), 0.5)


def bell(freq, dur, decay=0.6, bright=1.0):
    """A soft bell: inharmonic partials, the high ones dying first."""
    t = timeline(dur)
    out = np.zeros(len(t))
    for ratio, amp, dec in [(1, 1.0, 1.0), (2.0, 0.5, 0.6), (2.76, 0.35 * bright, 0.45), (5.4, 0.15 * bright, 0.25), (8.9, 0.06 * bright, 0.15)]:
        out += amp * np.sin(2 * math.pi * freq * ratio * t) * np.exp(-t / (decay * dec))
    a = seconds(0.003)
    out[:a] *= np.linspace(0, 1, a)
    return out


def note_hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def chime(rng):
    return normalise(fade_edges(bell(note_hz(81), 0.8, 0.35) + 0.5 * bell(note_hz(88), 0.8, 0.25)), 0.6)


def coin(rng):
    return normalise(fade_edges(place(0.5, [(0, bell(note_hz(83), 0.12, 0.05, 0.6)), (0.08, bell(note_hz(88), 0.42, 0.14, 0.6))])), 0.6)


def jingle(notes, step, tail, decay):
    total = step * len(notes) + tail
    parts = []
    for i, m in enumerate(notes):
        if m is None:
            continue
        chord = m if isinstance(m, tuple) else (m,)
        for k, mm in enumerate(chord):
            parts.append((i * step, bell(note_hz(mm), total - i * step, decay, 0.7) * (1.0 if k == 0 else 0.6)))
    return normalise(fade_edges(place(total, parts)), 0.7)


def success(rng):
    return jingle([72, 76, 79, (84, 76, 79)], 0.12, 0.8, 0.3)


def failure(rng):
    # Two falling steps and a low, soft minor chord.
    return jingle([67, 66, (62, 65, 57)], 0.22, 0.8, 0.25)


def unlock(rng):
    d = 0.75
    t = timeline(d)
    latch = biquad(rng.standard_normal(len(t)), "bp", 2500, q=3) * np.exp(-t / 0.006)
    sparkle = place(d, [(0.06, bell(note_hz(79), 0.6, 0.2)), (0.14, bell(note_hz(86), 0.5, 0.2)), (0.22, bell(note_hz(91), 0.45, 0.2))])
    return normalise(fade_edges(0.6 * latch + sparkle), 0.65)


# ---- 4. Music -------------------------------------------------------------------------------


class Loop:
    """A stereo loop of a whole number of beats; notes that ring past the end wrap round."""

    def __init__(self, bpm, beats):
        self.beat = 60.0 / bpm
        self.n = seconds(self.beat * beats)
        self.left = np.zeros(self.n)
        self.right = np.zeros(self.n)

    def add(self, at_beat, sig, gain=1.0, pan=0.0):
        i = seconds(at_beat * self.beat) % self.n
        idx = (i + np.arange(len(sig))) % self.n
        lg = gain * math.cos((pan + 1) * math.pi / 4)
        rg = gain * math.sin((pan + 1) * math.pi / 4)
        np.add.at(self.left, idx, sig * lg)
        np.add.at(self.right, idx, sig * rg)

    def reverb(self, rng, length, decay, wet):
        """Circular convolution with a decaying noise tail: the reverb wraps round as well."""
        ir_n = seconds(length)
        t = np.arange(ir_n) / RATE
        out = []
        for ch in (self.left, self.right):
            ir = rng.standard_normal(ir_n) * np.exp(-t / decay)
            ir[: seconds(0.01)] = 0
            ir /= np.sqrt(np.sum(ir**2))
            full = np.zeros(self.n)
            full[:ir_n] = ir
            wet_sig = np.real(np.fft.ifft(np.fft.fft(ch) * np.fft.fft(full)))
            out.append(ch + wet * wet_sig)
        self.left, self.right = out

    def stereo(self, peak=0.7):
        m = max(np.max(np.abs(self.left)), np.max(np.abs(self.right)))
        return np.stack([self.left, self.right], axis=1) * (peak / m)


def soft_lowpass(sig, cutoff):
    """A gentle one-pole low pass done in the frequency domain (vectorised, for long notes)."""
    spectrum = np.fft.rfft(sig)
    f = np.fft.rfftfreq(len(sig), 1 / RATE)
    return np.fft.irfft(spectrum / np.sqrt(1 + (f / cutoff) ** 2), len(sig))


def pluck(freq, dur, bright=0.6, decay=0.9):
    """A plucked string: harmonics whose height decays faster the higher they are."""
    t = timeline(dur)
    out = np.zeros(len(t))
    for k in range(1, 12):
        if freq * k > 12000:
            break
        out += (bright**(k - 1)) / k * np.sin(2 * math.pi * freq * k * t + 0.3 * k) * np.exp(-t * k / decay)
    a = seconds(0.004)
    out[:a] *= np.linspace(0, 1, a)
    out[-seconds(0.01) :] *= np.linspace(1, 0, seconds(0.01))
    return out


def epiano(freq, dur):
    """A soft electric-piano tone: a sine with a bell-like second partial that fades first."""
    t = timeline(dur)
    out = np.sin(2 * math.pi * freq * t) * np.exp(-t / 1.6)
    out += 0.25 * np.sin(2 * math.pi * freq * 2 * t) * np.exp(-t / 0.5)
    out += 0.08 * np.sin(2 * math.pi * freq * 7 * t) * np.exp(-t / 0.08)
    a = seconds(0.006)
    out[:a] *= np.linspace(0, 1, a)
    out[-seconds(0.05) :] *= np.linspace(1, 0, seconds(0.05))
    return out


def pad(freqs, dur, rng):
    """A slow pad: detuned soft saw-like voices, gentle swell."""
    t = timeline(dur)
    out = np.zeros(len(t))
    for f in freqs:
        for det in (-0.004, 0.0, 0.005):
            ph = rng.uniform(0, 2 * math.pi)
            for k in range(1, 6):
                out += np.sin(2 * math.pi * f * (1 + det) * k * t + ph * k) / (k * k)
    out = soft_lowpass(out, 1400)
    return out * envelope(dur, dur * 0.3, dur * 0.4)


def flute(freq, dur, rng):
    """A breathy flute: near-sine with a little vibrato that comes in late, and breath noise."""
    t = timeline(dur)
    vib = 1 + 0.006 * np.sin(2 * math.pi * 5.2 * t) * np.clip(t / 0.3, 0, 1)
    ph = 2 * math.pi * np.cumsum(freq * vib) / RATE
    out = np.sin(ph) + 0.12 * np.sin(2 * ph) + 0.05 * np.sin(3 * ph)
    breath = soft_lowpass(rng.standard_normal(len(t)), freq * 2) * 0.08
    return (out + breath) * envelope(dur, 0.05, min(0.15, dur * 0.4))


def bass(freq, dur, bright=3):
    t = timeline(dur)
    out = np.zeros(len(t))
    for k in range(1, bright + 1):
        out += np.sin(2 * math.pi * freq * k * t) / k
    return out * envelope(dur, 0.008, min(0.08, dur * 0.5)) * np.exp(-t / 0.9)


def kick(rng):
    d = 0.35
    t = timeline(d)
    f = contour(d, [(0, 150), (0.15, 60), (1, 45)])
    return np.sin(2 * math.pi * np.cumsum(f) / RATE) * np.exp(-t / 0.12)


def snare(rng):
    d = 0.22
    t = timeline(d)
    noise = biquad(rng.standard_normal(len(t)), "bp", 2200, q=0.6) * np.exp(-t / 0.05)
    tone = np.sin(2 * math.pi * 190 * t) * np.exp(-t / 0.04)
    return 0.9 * noise + 0.5 * tone


def hat(rng, open_=False):
    d = 0.2 if open_ else 0.06
    t = timeline(d)
    return biquad(rng.standard_normal(len(t)), "hp", 7000, q=0.7) * np.exp(-t / (0.06 if open_ else 0.015))


def melody(rng, chords, scale, beats_per_chord, rhythm, low, high):
    """A melody over the chords: chord tones on strong beats, scale steps between, a phrase of
    two chords repeated with a variation so the ear finds its way back."""
    def phrase(chord_pair, seed_state):
        r = np.random.default_rng(seed_state)
        notes = []
        cur = (low + high) // 2
        for c_i, chord in enumerate(chord_pair):
            at = 0.0
            for dur in rhythm:
                strong = at == 0 or at == beats_per_chord / 2
                if strong:
                    options = [m for m in range(low, high + 1) if m % 12 in [c % 12 for c in chord]]
                else:
                    options = [m for m in range(low, high + 1) if m % 12 in scale and abs(m - cur) <= 4]
                options.sort(key=lambda m: abs(m - cur))
                pick = options[min(len(options) - 1, int(r.integers(0, 3)))]
                notes.append((c_i * beats_per_chord + at, dur, pick))
                cur = pick
                at += dur
        return notes

    out = []
    seeds = rng.integers(0, 1 << 30, size=len(chords) // 2)
    for p in range(0, len(chords), 2):
        base = seeds[(p // 2) % 2] if p < len(chords) - 2 else seeds[-1]
        for at, dur, m in phrase(chords[p : p + 2], int(base) + p // 4):
            out.append((p * beats_per_chord + at, dur, m))
    return out


def music_menu(rng):
    # Calm: slow electric-piano arpeggios over a warm pad, a sparse bell melody.
    bpm = 68
    prog = [[60, 64, 67, 71], [57, 60, 64, 67], [53, 57, 60, 64], [55, 59, 62, 67]] * 3  # Cmaj7 Am7 Fmaj7 G
    loop = Loop(bpm, 4 * len(prog))
    for i, chord in enumerate(prog):
        bar = 4 * i
        loop.add(bar, pad([note_hz(m - 12) for m in chord[:3]], loop.beat * 4.6, rng), 0.12)
        for k, step in enumerate([0, 1, 2, 3, 2, 1, 2, 3]):
            loop.add(bar + 0.5 * k, epiano(note_hz(chord[step]), loop.beat * 3), 0.16, pan=-0.4 + 0.1 * step)
        loop.add(bar, bass(note_hz(chord[0] - 24), loop.beat * 3.5, 2), 0.22)
    for at, dur, m in melody(rng, prog, [0, 2, 4, 7, 9], 4, [2.0, 1.0, 1.0], 72, 84):
        if rng.random() < 0.35:
            continue
        loop.add(at, bell(note_hz(m), loop.beat * 4, 0.9, 0.5), 0.09, pan=0.3)
    loop.reverb(rng, 3.0, 0.9, 0.5)
    return loop.stereo()


def music_village(rng):
    # Pastoral: a flute tune over a plucked guitar in three, a soft bass on the downbeat.
    bpm = 96
    prog = [[55, 59, 62], [50, 54, 57], [52, 55, 59], [48, 52, 55]] * 4  # G D Em C
    loop = Loop(bpm, 3 * len(prog))
    for i, chord in enumerate(prog):
        bar = 3 * i
        loop.add(bar, bass(note_hz(chord[0] - 12), loop.beat * 2.5, 3), 0.3)
        voicing = [chord[0], chord[1], chord[2], chord[0] + 12, chord[2], chord[1] + 12]
        for k, m in enumerate(voicing):
            loop.add(bar + 0.5 * k, pluck(note_hz(m), loop.beat * 2.5, 0.55, 0.8), 0.2 if k == 0 else 0.14, pan=-0.3)
    tune = melody(rng, prog, [7, 9, 11, 2, 4], 3, [1.5, 0.5, 1.0], 67, 81)  # G major pentatonic
    for idx, (at, dur, m) in enumerate(tune):
        if at >= 3 * len(prog) - 3 and dur < 1:
            continue
        loop.add(at, flute(note_hz(m), loop.beat * dur * 0.95, rng), 0.2, pan=0.25)
    loop.reverb(rng, 2.2, 0.6, 0.35)
    return loop.stereo()


def music_city(rng):
    # Lively: a four-on-the-floor groove, a syncopated bass, off-beat piano stabs and a riff.
    bpm = 118
    prog = [[57, 60, 64], [53, 57, 60], [48, 52, 55], [55, 59, 62]] * 4  # Am F C G
    loop = Loop(bpm, 4 * len(prog))
    k_, s_ = kick(rng), snare(rng)
    hats = [hat(rng) for _ in range(4)]
    for i, chord in enumerate(prog):
        bar = 4 * i
        for b in range(4):
            loop.add(bar + b, k_, 0.5)
            loop.add(bar + b + 0.5, hats[b], 0.12, pan=0.35)
            loop.add(bar + b + 0.75, hats[(b + 1) % 4], 0.06, pan=0.35)
        loop.add(bar + 1, s_, 0.3)
        loop.add(bar + 3, s_, 0.3)
        for at, octave in [(0, 0), (0.75, 12), (1.5, 0), (2.5, 0), (3.0, 12), (3.5, 7)]:
            loop.add(bar + at, bass(note_hz(chord[0] - 24 + octave), loop.beat * 0.45, 5), 0.3)
        for at in (0.5, 1.5, 2.5, 3.5):
            for m in chord:
                loop.add(bar + at, epiano(note_hz(m + 12), loop.beat * 0.4), 0.06, pan=-0.35)
    riff = melody(rng, prog, [9, 0, 2, 4, 7], 4, [0.5, 0.5, 1.0, 0.5, 0.5, 1.0], 69, 84)  # A minor pentatonic
    for at, dur, m in riff:
        if int(at // 16) % 2 == 0 and at % 16 < 8:
            continue  # the riff answers every other phrase, so the groove breathes
        loop.add(at, pluck(note_hz(m), loop.beat * dur * 1.5, 0.8, 0.5), 0.14, pan=0.2)
    loop.reverb(rng, 1.2, 0.3, 0.2)
    return loop.stereo()


# ---- 5. Main --------------------------------------------------------------------------------

EFFECTS = {
    "bark": lambda r: bark(r),
    "bark_small": lambda r: bark(r, 700, 980, 520, 0.22, (900, 1600, 3000), 0.2),
    "growl": growl,
    "howl": howl,
    "whine": whine,
    "bleat": lambda r: bleat(r),
    "goat_bleat": lambda r: bleat(r, 0.75, 440, 11.0, (700, 1600, 2900), nasal=0.4),
    "moo": moo,
    "cluck": cluck,
    "roar": roar,
    "wolf_howl": lambda r: howl(r, 3.2, 290, 500, 360, 4.5),
    "snake_hiss": snake_hiss,
    "bird_chirp": bird_chirp,
    "step_grass": step_grass,
    "step_wood": step_wood,
    "splash": splash,
    "eat": eat,
    "drink": drink,
    "hit": hit,
    "click": click,
    "chime": chime,
    "coin": coin,
    "success": success,
    "failure": failure,
    "unlock": unlock,
}
MUSIC = {"menu": music_menu, "village": music_village, "city": music_city}


def write_wav(path, samples):
    data = np.clip(np.round(samples * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1 if data.ndim == 1 else data.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


def main():
    out = sys.argv[1]
    only = set(sys.argv[2:])
    for kind, table in (("sounds", EFFECTS), ("music", MUSIC)):
        os.makedirs(os.path.join(out, kind), exist_ok=True)
        for i, (name, make) in enumerate(sorted(table.items())):
            if only and name not in only:
                continue
            # One seed per sound, from its name, so adding a sound changes no other.
            seed = sum((j + 1) * ord(c) for j, c in enumerate(name))
            write_wav(os.path.join(out, kind, name + ".wav"), make(np.random.default_rng(seed)))
            print(kind, name)


if __name__ == "__main__":
    main()
