// "Change language" for paper-cutout explainer projects. The dialog and the
// TypeScript compiler it parses scene code with are fetched on first open.
'use client';
import dynamic from 'next/dynamic';
import type { RelocalizeDialogProps } from './RelocalizeDialog';

export type { RelocalizeDialogProps } from './RelocalizeDialog';

/** The styles a language version can be made of. */
export const RELOCALIZABLE_STYLES = ['vox_paper_cutout', 'vox_collage', 'vox'] as const;

export function canRelocalize(visualStyle: unknown): boolean {
  return (RELOCALIZABLE_STYLES as readonly unknown[]).includes(visualStyle);
}

/** The message the studio shows when it does not open the new project at once. */
export function relocalizedNotice(title: string): string {
  return 'Đã lưu ' + title + '. Mở bản mới trong thư viện dự án.';
}

export const RelocalizeDialog = dynamic<RelocalizeDialogProps>(() => import('./RelocalizeDialog').then((m) => m.RelocalizeDialog), { ssr: false });
