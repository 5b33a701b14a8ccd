// Reports about AI content, sent to the community endpoint with a local copy.
import { loadedAccountSource } from '@/cloud/auth-link';
import { serviceSettings } from '@/cloud/settings';

export type ReportCategory = 'inaccurate' | 'inappropriate' | 'audio_sync' | 'copyright' | 'other';

export const REPORT_CATEGORIES: readonly { id: ReportCategory; vi: string; en: string }[] = [
  { id: 'inaccurate', vi: 'Nội dung AI sai lệch, không chính xác', en: 'Inaccurate or Hallucinated AI Content' },
  { id: 'inappropriate', vi: 'Nội dung phản cảm, bạo lực hoặc không phù hợp', en: 'Offensive, Harmful or Inappropriate Content' },
  { id: 'audio_sync', vi: 'Lỗi kịch bản giọng đọc / Lỗi đồng bộ AI', en: 'AI Script / Voice Sync Error' },
  { id: 'copyright', vi: 'Vấn đề bản quyền hình ảnh / âm thanh', en: 'Copyright or IP Infringement' },
  { id: 'other', vi: 'Vấn đề hoặc góp ý khác', en: 'Other Issue or Feedback' },
];

export const AI_REPORTS_KEY = 'fennick_ai_reports';

export interface AiContentReport {
  category: ReportCategory;
  details: string;
  user_email?: string;
  user_id?: string;
  app_name?: string;
  project_id?: string;
  project_name?: string;
  metadata?: Record<string, unknown>;
}

export type ReportResult = { ok: true; id?: string; message?: string } | { ok: false; error: string };

export async function submitAiContentReport(report: AiContentReport): Promise<ReportResult> {
  try {
    const user = loadedAccountSource()?.currentUser ?? null;
    const body: AiContentReport = {
      category: report.category,
      details: report.details,
      user_email: report.user_email || user?.email || undefined,
      user_id: user?.uid,
      app_name: report.app_name,
      project_id: report.project_id,
      project_name: report.project_name,
      metadata: report.metadata,
    };
    const headers: Record<string, string> = { 'Content-Type': 'application/json' };
    if (user) {
      try {
        headers.Authorization = 'Bearer ' + (await user.getIdToken());
      } catch {
        /* sent without the token */
      }
    }
    const base = serviceSettings().communityWorkerUrl.replace(/\/+$/, '');
    const r = await fetch(base + '/api/ai-content-reports', { method: 'POST', headers, body: JSON.stringify(body) });
    const answer = (await r.json().catch(() => ({}))) as { id?: string; message?: string; error?: string };
    if (!r.ok) return { ok: false, error: answer.error || 'Server responded with ' + r.status };
    return { ok: true, id: answer.id, message: answer.message };
  } catch (e) {
    return { ok: false, error: (e instanceof Error && e.message) || 'Network error occurred while submitting report' };
  }
}

export function keepReportCopy(copy: { category: string; details: string; email: string; project?: string }): void {
  try {
    const list = JSON.parse(localStorage.getItem(AI_REPORTS_KEY) || '[]');
    const next = Array.isArray(list) ? list : [];
    next.push({ ...copy, timestamp: new Date().toISOString() });
    localStorage.setItem(AI_REPORTS_KEY, JSON.stringify(next));
  } catch {
    /* the copy is best-effort */
  }
}
