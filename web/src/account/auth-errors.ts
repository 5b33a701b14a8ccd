// Account-service error codes as the texts the user reads.
const TEXTS: Record<string, string> = {
  'auth/email-already-in-use': 'Email này đã được đăng ký. Vui lòng đăng nhập.',
  'auth/invalid-email': 'Email không hợp lệ.',
  'auth/weak-password': 'Mật khẩu quá yếu (tối thiểu 6 ký tự).',
  'auth/user-not-found': 'Không tìm thấy tài khoản với email này.',
  'auth/wrong-password': 'Mật khẩu không đúng.',
  'auth/invalid-credential': 'Email hoặc mật khẩu không đúng.',
  'auth/too-many-requests': 'Quá nhiều lần thử. Vui lòng thử lại sau ít phút.',
  'auth/network-request-failed': 'Lỗi kết nối mạng. Kiểm tra internet.',
  'auth/user-disabled': 'Tài khoản này đã bị vô hiệu hóa.',
  'auth/operation-not-allowed': 'Phương thức đăng nhập này chưa được bật trên server.',
  'auth/popup-blocked': 'Trình duyệt chặn mở cửa sổ đăng nhập.',
};

export function authErrorText(code: string): string {
  return TEXTS[code] ?? 'Lỗi xác thực (' + code + ')';
}

export function errorCode(e: unknown): string {
  const code = e && typeof e === 'object' ? (e as { code?: unknown }).code : undefined;
  return typeof code === 'string' ? code : '';
}

export function errorMessage(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === 'string' ? e : String(e);
}
