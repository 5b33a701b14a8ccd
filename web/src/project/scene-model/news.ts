// The news fields one rule reads: the headline is `headline` when defined (trimmed;
// only blanks is no headline), else a title that is not a placeholder, else the hook text.
import { text, type Json } from './values';

export function newsHeadlineOf(raw: Json): string {
  if (typeof raw.headline === 'string') return raw.headline.trim();
  const title = text(raw.title);
  if (title && !title.startsWith('Scene') && !title.startsWith('Bản Tin Thời Sự #')) return title;
  return text(raw.hook_text) ?? '';
}
