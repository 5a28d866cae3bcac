#!/usr/bin/env python3
"""Works out the expected develop and automatic-develop values from the
documented formulas, in single precision, step by step in the documented
order. Every float32 operation is emulated by rounding the exact double result
of two float32 operands (exact for + - * /). Prints C++ table rows."""
import math
import struct


def f(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def mul(a, b): return f(a * b)
def div(a, b): return f(a / b)


def fmax(a, b): return b if a < b else a
def fmin(a, b): return b if b < a else a
def clamp(x, lo, hi): return fmin(fmax(x, lo), hi)


FIELDS = ['brightness', 'highlights', 'shadows', 'whites', 'blacks', 'contrast', 'temperature',
          'tint', 'vibrance', 'saturation', 'texture', 'clarity', 'dehaze']
EPS = 2.0 ** -23


def wsum(r, g, b):
    return add(add(mul(f(0.3), r), mul(f(0.59), g)), mul(f(0.11), b))


def develop(px, p):
    p = {k: f(p.get(k, 0.0)) for k in FIELDS}
    e = f(2.0 ** p['brightness'])
    t = div(p['temperature'], 100.0)
    n = div(p['tint'], 100.0)
    red = mul(e, add(1.0, mul(f(0.3), t)))
    green = mul(mul(e, add(1.0, mul(f(0.05), t))), add(1.0, mul(f(0.1), n)))
    blue = mul(e, sub(1.0, mul(f(0.3), t)))
    h, s, w, k = (div(p[x], 100.0) for x in ('highlights', 'shadows', 'whites', 'blacks'))
    C = add(1.0, div(mul(f(0.9), p['contrast']), 100.0))
    S = add(1.0, div(p['saturation'], 100.0))
    q = div(p['clarity'], 100.0)
    xt = div(mul(0.5, p['texture']), 100.0)
    D = add(1.0, div(mul(f(0.6), p['dehaze']), 100.0))
    v = div(p['vibrance'], 100.0)
    R, G, B, A = (float(c) for c in px)
    R, G, B = mul(R, red), mul(G, green), mul(B, blue)
    L = div(wsum(R, G, B), 255.0)

    def all3(fn):
        return fn(R), fn(G), fn(B)

    if h != 0:
        a = mul(mul(fmax(0.0, mul(2.0, sub(L, 0.5))), -h), 60.0)
        R, G, B = all3(lambda c: add(c, a))
    if s != 0:
        a = mul(mul(fmax(0.0, mul(2.0, sub(0.5, L))), s), 60.0)
        R, G, B = all3(lambda c: add(c, a))
    if w != 0:
        a = mul(mul(clamp(mul(4.0, sub(L, 0.75)), 0.0, 1.0), w), 40.0)
        R, G, B = all3(lambda c: add(c, a))
    if k != 0:
        a = mul(mul(clamp(mul(4.0, sub(0.25, L)), 0.0, 1.0), k), 40.0)
        R, G, B = all3(lambda c: add(c, a))
    if abs(sub(C, 1.0)) > EPS:
        R, G, B = all3(lambda c: add(mul(sub(c, 128.0), C), 128.0))
    # Clarity and texture: the luma offset is held within -1 .. 1.
    if q != 0:
        fl = clamp(sub(mul(2.0, div(wsum(R, G, B), 255.0)), 1.0), -1.0, 1.0)
        fac = add(1.0, mul(mul(sub(1.0, mul(fl, fl)), q), 1.5))
        R, G, B = all3(lambda c: add(mul(sub(c, 128.0), fac), 128.0))
    if xt != 0:
        fl = clamp(sub(mul(2.0, div(wsum(R, G, B), 255.0)), 1.0), -1.0, 1.0)
        fac = add(1.0, mul(sub(1.0, mul(fl, fl)), xt))
        R, G, B = all3(lambda c: add(mul(sub(c, 128.0), fac), 128.0))
    if p['dehaze'] != 0:
        R, G, B = all3(lambda c: add(mul(sub(c, 128.0), D), 128.0))
    if abs(sub(S, 1.0)) > EPS:
        Y = wsum(R, G, B)
        R, G, B = all3(lambda c: add(mul(sub(c, Y), S), Y))
    if v != 0:
        Y = wsum(R, G, B)
        M, m = max(R, G, B), min(R, G, B)
        sat = div(sub(M, m), M) if M > 0 else 0.0
        fac = add(1.0, mul(mul(sub(1.0, sat), v), 0.8))
        R, G, B = all3(lambda c: add(mul(sub(c, Y), fac), Y))
    out = [int(min(255.0, max(0.0, c))) if c == c else 0 for c in (R, G, B)]
    if A == 255:
        return out + [255]
    if A == 0:
        return [0, 0, 0, 0]
    return [(c * int(A) + 127) // 255 for c in out] + [int(A)]


COLOURS = [(100, 100, 100, 255), (200, 50, 128, 255), (30, 60, 90, 255), (240, 220, 10, 255),
           (180, 140, 90, 128)]
SINGLE = [('brightness', 0.5), ('brightness', -0.7), ('highlights', 60), ('shadows', 45),
          ('whites', 70), ('blacks', -55), ('contrast', -35), ('temperature', 40), ('tint', -60),
          ('vibrance', 80), ('saturation', 50), ('texture', 90), ('clarity', -65), ('dehaze', 75)]
COMBO = dict(brightness=0.3, highlights=-40, shadows=35, whites=20, blacks=-15, contrast=25,
             temperature=30, tint=-10, vibrance=40, saturation=-20, texture=50, clarity=30,
             dehaze=15)


def row(px):
    return '{' + ', '.join(str(c) for c in px) + '}'


print('// single sliders: field, value, then the output of each input colour')
for name, value in SINGLE:
    outs = ', '.join(row(develop(c, {name: value})) for c in COLOURS)
    print(f'    {{"{name}", {float(value)!r}f, {{{outs}}}}},')
print('// thirteen-value combination')
print('    ' + ', '.join(row(develop(c, COMBO)) for c in COLOURS))


def auto(pixels):
    n = len(pixels)
    kk = max(1, n // 200000)
    bins = [0] * 256
    sums = [0, 0, 0]
    m = 0
    for i in range(0, n, kk):
        r, g, b = pixels[i]
        bins[(30 * r + 59 * g + 11 * b) // 100] += 1
        sums[0] += r; sums[1] += g; sums[2] += b
        m += 1
    tb, t15, t85, te = (int(x * m) for x in (0.005, 0.15, 0.85, 0.995))
    found = {}
    tot = 0
    for i in range(256):
        tot += bins[i]
        for key, th in (('black', tb), ('p15', t15), ('p85', t85)):
            if key not in found and tot >= th:
                found[key] = i
        if tot >= te:
            e = i
            break
    black, p15, p85 = found['black'], found['p15'], found['p85']
    white = max(min(black + 10, 255), e)
    qq = f(max(m, 1))
    mr, mg, mb = (fmax(1.0, div(f(s), qq)) for s in sums)
    grey = div(add(add(mr, mg), mb), 3.0)
    rr, rg, rb = (clamp(div(grey, x), 0.5, 2.0) for x in (mr, mg, mb))
    out = {}
    out['brightness'] = clamp(sub(7.0, f(math.log2(mul(f(black + white), 0.5)))), -1.0, 1.0)
    out['highlights'] = -fmin(40.0, mul(div(f(p85 - 210), 45.0), 25.0)) if p85 > 210 else 0.0
    out['shadows'] = fmin(60.0, mul(div(f(60 - p15), 60.0), 30.0)) if p15 < 60 else 0.0
    out['whites'] = fmin(100.0, fmax(0.0, mul(f(255 - white), 2.5)))
    out['blacks'] = fmax(-100.0, mul(f(black), -2.5))
    out['contrast'] = fmin(50.0, fmax(0.0, mul(div(f(black - white + 200), 200.0), 25.0)))
    out['temperature'] = fmin(100.0, fmax(-100.0, mul(add(div(sub(rr, 1.0), f(0.003)),
                                                          div(sub(1.0, rb), f(0.003))), 0.5)))
    out['tint'] = fmin(100.0, fmax(-100.0, div(sub(rg, 1.0), f(0.001))))
    out['vibrance'], out['saturation'] = 15.0, 10.0
    out['texture'] = out['clarity'] = out['dehaze'] = 0.0
    return [out[k] for k in FIELDS]


def params_row(vals):
    return '{' + ', '.join(repr(x) + 'f' for x in vals) + '}'


print('// automatic settings of 1000 equal pixels')
for name, px in (('grey', (128, 128, 128)), ('tinted', (120, 132, 140)),
                 ('bright', (230, 225, 215)), ('white', (255, 255, 255)), ('black', (0, 0, 0)),
                 ('warm', (200, 150, 100))):
    print(f'    {{"{name}", {{{px[0]}, {px[1]}, {px[2]}}}, {params_row(auto([px] * 1000))}}},')
print('// 100 grey pixels: black is bin 0')
print('    ' + params_row(auto([(128, 128, 128)] * 100)))
print('// grey at even positions, black at odd ones: 400,000 then 399,999 pixels')
for n in (400000, 399999):
    print('    ' + params_row(auto([(128, 128, 128) if i % 2 == 0 else (0, 0, 0) for i in range(n)])))
