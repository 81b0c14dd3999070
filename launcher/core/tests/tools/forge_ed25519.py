#!/usr/bin/env python3
"""Builds Ed25519 signatures that satisfy the verification equation yet are not in strict form.

  forge_ed25519.py noncanonical-s SIG_BASE64
      S + L in place of S: the same signature for a lax verifier, refused by a strict one.
  forge_ed25519.py small-order-r PRIVATE_DER_FILE MESSAGE_FILE
      r = 0, so R is the identity point (small order) and S = k * a: the equation holds.
Prints the signature in standard base64.
"""
import base64
import hashlib
import sys

L = 2**252 + 27742317777372353535851937790883648493


def noncanonical_s(sig_b64):
    sig = base64.b64decode(sig_b64, validate=True)
    s = int.from_bytes(sig[32:], "little") + L
    return sig[:32] + s.to_bytes(32, "little")


def small_order_r(private_der_path, message_path):
    der = open(private_der_path, "rb").read()
    seed = der[-32:]
    h = hashlib.sha512(seed).digest()
    a = bytearray(h[:32])
    a[0] &= 248
    a[31] &= 127
    a[31] |= 64
    a = int.from_bytes(a, "little")
    public = public_key(a)
    r = (1).to_bytes(32, "little")  # the identity point
    message = open(message_path, "rb").read()
    k = int.from_bytes(hashlib.sha512(r + public + message).digest(), "little") % L
    return r + ((k * a) % L).to_bytes(32, "little")


# Just enough curve arithmetic to form the public key [a]B.
P = 2**255 - 19
D = (-121665 * pow(121666, P - 2, P)) % P


def add(p, q):
    x1, y1 = p
    x2, y2 = q
    t = D * x1 * x2 * y1 * y2 % P
    x3 = (x1 * y2 + x2 * y1) * pow(1 + t, P - 2, P) % P
    y3 = (y1 * y2 + x1 * x2) * pow(1 - t, P - 2, P) % P
    return x3, y3


def public_key(a):
    by = 4 * pow(5, P - 2, P) % P
    bx2 = (by * by - 1) * pow(D * by * by + 1, P - 2, P) % P
    bx = pow(bx2, (P + 3) // 8, P)
    if (bx * bx - bx2) % P != 0:
        bx = bx * pow(2, (P - 1) // 4, P) % P
    if bx % 2 != 0:
        bx = P - bx
    result, point = (0, 1), (bx, by)
    while a:
        if a & 1:
            result = add(result, point)
        point = add(point, point)
        a >>= 1
    x, y = result
    return (y | ((x & 1) << 255)).to_bytes(32, "little")


if __name__ == "__main__":
    if sys.argv[1] == "noncanonical-s":
        out = noncanonical_s(sys.argv[2])
    else:
        out = small_order_r(sys.argv[2], sys.argv[3])
    sys.stdout.write(base64.b64encode(out).decode())
