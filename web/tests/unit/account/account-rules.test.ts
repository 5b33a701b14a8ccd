// The account screens' rules that need no account service: error texts,
// the deletion confirmation, the form's checks and the Google waiting line.
import { describe, expect, it } from 'vitest';
import { authErrorText } from '@/account/auth-errors';
import { deletionConfirmed } from '@/account/DeleteAccountModal';
import { googleWaitingLine, signInFormProblem } from '@/account/SignInModal';
import { newPairCode } from '@/agent/agent-texts';

const vi = (v: string) => v;

describe('account texts', () => {
  it.each([
    ['auth/invalid-credential', 'Email hoặc mật khẩu không đúng.'],
    ['auth/internal-error', 'Lỗi xác thực (auth/internal-error)'],
    ['', 'Lỗi xác thực ()'],
  ])('%s → %s', (code, text) => expect(authErrorText(code)).toBe(text));

  it.each([
    [' An@Example.COM ', 'an@example.com', true],
    ['an@example.com', ' AN@example.com', true],
    ['an@example.org', 'an@example.com', false],
    ['', '', false],
    ['  ', null, false],
  ])('typed %j confirms deletion of %j: %s', (typed, email, ok) => expect(deletionConfirmed(typed, email)).toBe(ok));

  it.each([
    ['login', 'a@b.c', '123456', '', null],
    ['login', 'a@b.c', '12345', '', 'Mật khẩu tối thiểu 6 ký tự.'],
    ['login', '  ', '123456', '', 'Vui lòng nhập email.'],
    ['login', 'a@b.c', '', '', 'Vui lòng nhập mật khẩu.'],
    ['login', 'a@b.c', '123456', ' A ', null],
    ['register', 'a@b.c', '123456', ' A ', 'Tên hiển thị tối thiểu 2 ký tự.'],
  ] as const)('%s %j %j %j → %j', (mode, email, password, name, problem) =>
    expect(signInFormProblem(mode, email, password, name, vi)).toBe(problem),
  );

  it('the Google waiting line changes at 5, 30 and 60 seconds', () => {
    expect([0, 4, 5, 29, 30, 59, 60, 200].map((s) => googleWaitingLine(s, vi))).toEqual([
      'Đang mở đăng nhập Google...',
      'Đang mở đăng nhập Google...',
      'Đang chờ xác thực Google...',
      'Đang chờ xác thực Google...',
      'Vui lòng hoàn tất đăng nhập rồi quay lại',
      'Vui lòng hoàn tất đăng nhập rồi quay lại',
      'Không nhận được phản hồi. Nhấn thử lại.',
      'Không nhận được phản hồi. Nhấn thử lại.',
    ]);
  });

  it('pair codes always have four characters of 0–9/A–Z', () => {
    for (let i = 0; i < 500; i++) expect(newPairCode()).toMatch(/^FK-[0-9A-Z]{4}$/);
  });
});
