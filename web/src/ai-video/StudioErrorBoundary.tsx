'use client';
// Keeps a failing editor from taking the tab down: the error is shown with
// its stack, and the way back to the list.
import { Component, type ErrorInfo, type ReactNode } from 'react';

interface Props {
  children: ReactNode;
  onReset: () => void;
}

export class StudioErrorBoundary extends Component<Props, { error: Error | null }> {
  state: { error: Error | null } = { error: null };

  static getDerivedStateFromError(error: Error) {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('💥 [StudioErrorBoundary] Caught Studio Exception:', error?.message, error?.stack, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const detail = error.message ? (error.name ? '[' + error.name + '] ' : '') + error.message : 'Lỗi không xác định';
    return (
      <div role="alert" data-testid="studio-error" className="mx-auto mt-16 max-w-2xl rounded-2xl border border-red-500/30 bg-red-950/40 p-6 text-red-100">
        <div className="text-4xl" aria-hidden="true">
          ⚠️
        </div>
        <p className="mt-3 text-sm">Dữ liệu dự án có thể chứa cấu hình cũ hoặc định dạng không tương thích. Chi tiết: {detail}</p>
        <details className="mt-3 text-xs">
          <summary className="cursor-pointer">🔍 Xem chi tiết Call Stack lỗi (Developer Stack Trace)</summary>
          <pre className="mt-2 max-h-64 overflow-auto whitespace-pre-wrap">{error.stack}</pre>
        </details>
        <button
          type="button"
          className="mt-4 rounded-lg bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-500"
          onClick={() => {
            this.setState({ error: null });
            this.props.onReset();
          }}
        >
          🔄 Thử lại / Quay về danh sách
        </button>
      </div>
    );
  }
}
