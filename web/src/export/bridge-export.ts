// Exports an agent asked for through the automation bridge: the named
// project, rendered through the same pipeline, to the requested path.
'use client';
import { useCallback } from 'react';
import { checkFfmpegStatus } from '@/desktop';
import { useHandOff } from '@/events';
import { loadProjectLocal } from '@/project';
import type { ExportFrameSource } from './frame-source';
import { SaveDisk, NativeVideoFile, type SaveResult } from './save-disk';
import { runLocalExport, type StudioExportInput } from './studio-export';
import { exportFileName } from './timing';
import { rec, str, type ExportResolution, type ExportScene } from './types';

export interface BridgeExportRequest {
  project_id: string;
  output_path: string | null;
  quality: string;
  /** Replace a file already at `output_path` (never done unless asked). */
  overwrite?: boolean;
}

export function readBridgeRequest(payload: unknown): BridgeExportRequest | null {
  const p = rec(rec(payload).payload ?? payload);
  const id = str(p.project_id);
  if (!id) return null;
  const out = typeof p.output_path === 'string' && p.output_path.trim() ? p.output_path.trim() : null;
  return { project_id: id, output_path: out, quality: str(p.quality) || '1080p', overwrite: p.overwrite === true };
}

/** Quality names onto the resolution choices: "4k"/"2160p"/"uhd", "original"/"source", else 1080p. */
export function bridgeResolution(quality: string): ExportResolution {
  const q = quality.trim().toLowerCase();
  if (q === '4k' || q === '2160p' || q === 'uhd') return '4k';
  if (q === 'original' || q === 'source') return 'original';
  return '1080p';
}

/** Why an output path is refused before any work starts; the core checks its folder and name again. */
export function outputPathRefusal(path: string): string | null {
  if (!path.startsWith('/')) return 'Đường dẫn xuất phải là đường dẫn tuyệt đối: ' + path;
  if (path.endsWith('/')) return 'Đường dẫn xuất phải là một tệp, không phải thư mục: ' + path;
  return null;
}

export const BRIDGE_NEEDS_FFMPEG = 'Xuất video theo đường dẫn yêu cầu cần FFmpeg trên máy.';

export interface BridgeExportDeps {
  loadProject?: (id: string) => Promise<Record<string, unknown> | null>;
  frameSource?: () => ExportFrameSource;
  onProgress?: (percent: number, status: string) => void;
}

/** Runs one bridge export; resolves with the written path. */
export async function runBridgeExport(request: BridgeExportRequest, deps: BridgeExportDeps = {}): Promise<string> {
  if (request.output_path) {
    const why = outputPathRefusal(request.output_path);
    if (why) throw new Error(why);
    if (!(await checkFfmpegStatus()).available) throw new Error(BRIDGE_NEEDS_FFMPEG);
  }
  const load = deps.loadProject ?? (async (id: string) => (await loadProjectLocal(id)) as unknown as Record<string, unknown> | null);
  const project = await load(request.project_id);
  if (!project) throw new Error('Không tìm thấy dự án: ' + request.project_id);
  const input: StudioExportInput = {
    project,
    scenes: (Array.isArray(project.scenes) ? project.scenes : []) as ExportScene[],
    studio: { fps: typeof project.fps === 'number' ? project.fps : undefined },
    frameSource: deps.frameSource,
  };
  const aspect = str(project.aspect_ratio) || '9:16';
  const fileName = exportFileName(project.title ?? project.name);
  const target = request.output_path ? { outputPath: request.output_path, keepExistingFile: !request.overwrite } : null;
  // A requested path is written by the core; it is not revealed (the agent asked for it).
  const save = async (blob: Blob, name: string): Promise<SaveResult> => {
    if (!target) return SaveDisk(blob, name);
    if (blob instanceof NativeVideoFile) return { success: true, filePath: blob.filePath };
    return { success: false, error: BRIDGE_NEEDS_FFMPEG };
  };
  const out = await runLocalExport(input, { aspectRatio: aspect, resolution: bridgeResolution(request.quality) }, fileName, target, deps.onProgress ?? (() => {}), save);
  return out.filePath ?? fileName;
}

/** The studio's listener for bridge exports: one at a time, outcome logged. */
export function useBridgeExports(deps: BridgeExportDeps = {}): void {
  const handle = useCallback(
    (handOff: { payload: unknown }) => {
      const request = readBridgeRequest(handOff.payload);
      if (!request) return;
      queue = queue.then(() =>
        runBridgeExport(request, deps).then(
          (path) => console.info('[Export] bridge export written:', path),
          (e) => console.error('[Export] bridge export failed:', e),
        ),
      );
    },
    [deps],
  );
  useHandOff('export-project', handle);
}

let queue: Promise<void> = Promise.resolve();
