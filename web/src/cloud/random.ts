// Random ids of a fixed length: slices of Math.random().toString(36) can come
// out short, so each character is drawn on its own.
const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

export function randomBase36(length: number): string {
  const bytes = new Uint8Array(length);
  crypto.getRandomValues(bytes);
  let out = '';
  // 252 = 7 × 36: bytes above it are drawn again so every character is as likely
  for (let i = 0; i < length; i++) {
    let b = bytes[i]!;
    while (b >= 252) b = crypto.getRandomValues(new Uint8Array(1))[0]!;
    out += BASE36[b % 36];
  }
  return out;
}
