// One Delete or Backspace press for the whole editor, so the canvas and the
// timeline never both act on the same press.
import { useEffect } from 'react';
import { useLatest } from '@/events/hooks';
import { deleteTarget } from './delete-target';

export function useStudioDeleteKey(o: { elementId: string | null; pickedItemId: string | null; onDeleteElement: (id: string) => void; onDeleteItem: (id: string) => void }): void {
  const latest = useLatest(o);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Delete' && e.key !== 'Backspace') return;
      const c = latest.current;
      const target = deleteTarget({ focus: document.activeElement, elementId: c.elementId, pickedItemId: c.pickedItemId });
      if (!target) return;
      e.preventDefault();
      if (target.kind === 'element') c.onDeleteElement(target.id);
      else c.onDeleteItem(target.id);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [latest]);
}
