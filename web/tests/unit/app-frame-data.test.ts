// The frame's decision rules and shared tables.
import { describe, expect, it } from 'vitest';
import { initialIsDark, initialIsVietnamese, translator } from '@/i18n/language';
import { LanguageVoiceTables, VIETNAMESE_VOICE_ROWS } from '@/i18n/language-voice-tables';
import { notificationAge } from '@/notifications/notification-age';
import { formatMinutesSeconds } from '@/app-frame/BackgroundJobWidget';

describe('start-up language and theme', () => {
  it.each([
    [null, 'vi-VN', true],
    [null, 'VI', true],
    [null, 'en-US', false],
    [null, undefined, false],
    ['en', 'vi-VN', false],
    ['vi', 'en-US', true],
    ['fr', 'vi-VN', false], // any other stored value means English
  ] as const)('stored %s, web view %s → Vietnamese %s', (stored, webView, expected) => {
    expect(initialIsVietnamese(stored, webView)).toBe(expected);
  });

  it.each([
    [null, true],
    ['dark', true],
    ['light', false],
    ['', false],
  ] as const)('stored theme %s → dark %s', (stored, expected) => {
    expect(initialIsDark(stored)).toBe(expected);
  });
});

describe('notification age', () => {
  const now = 10 * 86_400_000;
  const m = 60_000;
  it.each([
    [0, 'Vừa xong', 'Just now'],
    [59_999, 'Vừa xong', 'Just now'],
    [-5 * m, 'Vừa xong', 'Just now'], // a clock set back
    [m, '1 phút trước', '1m ago'],
    [59 * m + 59_999, '59 phút trước', '59m ago'],
    [60 * m, '1 giờ trước', '1h ago'],
    [24 * 60 * m - 1, '23 giờ trước', '23h ago'],
    [24 * 60 * m, '1 ngày trước', '1d ago'],
    [9 * 24 * 60 * m + 23 * 60 * m, '9 ngày trước', '9d ago'],
  ])('%d ms → "%s" / "%s"', (age, vi, en) => {
    expect(notificationAge(now - age, now, translator(true))).toBe(vi);
    expect(notificationAge(now - age, now, translator(false))).toBe(en);
  });
});

describe('remaining time of the background job', () => {
  it.each([
    [0, '00:00'],
    [59.9, '00:59'],
    [600, '10:00'],
    [-3, '00:00'],
    [Number.NaN, '00:00'],
  ])('%d s → %s', (seconds, text) => {
    expect(formatMinutesSeconds(seconds)).toBe(text);
  });
});

describe('language and voice tables', () => {
  const t = LanguageVoiceTables;

  it('has the 14 content languages in order, Korean as "kr"', () => {
    expect(t.contentLanguages.map((l) => l.code)).toEqual([
      'vi', 'en-US', 'en-GB', 'fr', 'zh', 'kr', 'ja', 'ms', 'id', 'th', 'es', 'pt-BR', 'hi', 'bn',
    ]);
    for (const l of t.contentLanguages) expect(l.flag).toMatch(/^\p{Regional_Indicator}{2}$/u);
  });

  it('splits the 14 Vietnamese voices 7 / 2 / 5 by region, in speaker order', () => {
    const { north, central, south } = t.vietnameseVoices;
    expect([north.length, central.length, south.length]).toEqual([7, 2, 5]);
    expect([...north, ...central, ...south].map((v) => v.name)).toEqual(VIETNAMESE_VOICE_ROWS.map((r) => r.name));
    expect(VIETNAMESE_VOICE_ROWS.map((r) => r.speakerId)).toEqual(Array.from({ length: 14 }, (_, i) => i + 1));
    expect(new Set(VIETNAMESE_VOICE_ROWS.map((r) => r.name)).size).toBe(14);
    for (const v of [...north, ...central, ...south]) expect(v.code).toBe(v.name);
    expect(north[0]!.desc).toBe('Giọng Bắc · Tự nhiên');
    expect(central[0]!.desc).toMatch(/^Giọng Trung · /);
    expect(south.map((v) => v.desc)).toContain('Giọng Nam · Tin tức');
  });

  it('has 21 female and 18 male Kokoro voices whose code names language and gender', () => {
    const { female, male } = t.kokoroVoices;
    expect([female.length, male.length]).toEqual([21, 18]);
    for (const v of female) expect(v.code).toMatch(/^[abzjkefiph]f_/);
    for (const v of male.filter((m) => m.code !== 'fr-FR-HenriNeural')) expect(v.code).toMatch(/^[abzjkefiph]m_/);
  });

  it('names only voices of its own tables as defaults', () => {
    const known = new Set(
      [
        ...t.kokoroVoices.female,
        ...t.kokoroVoices.male,
        ...t.vietnameseVoices.north,
        ...t.vietnameseVoices.central,
        ...t.vietnameseVoices.south,
      ].map((v) => v.code),
    );
    for (const [language, pair] of Object.entries(t.defaultVoices)) {
      expect(known.has(pair.female), `${language} female ${pair.female}`).toBe(true);
      expect(known.has(pair.male), `${language} male ${pair.male}`).toBe(true);
    }
    const vi = t.defaultVoices.vi!;
    const gender = (name: string) => VIETNAMESE_VOICE_ROWS.find((r) => r.name === name)!.gender;
    expect([gender(vi.female), gender(vi.male)]).toEqual(['Nữ', 'Nam']);
  });
});
