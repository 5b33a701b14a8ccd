// Drawing spec scenes into export frames: each spec prepared once per export, fitted to the output.
import type { Ctx2D } from './canvas';
import { sceneSpecFrameState } from './frame-state';
import { prepareSceneSpec, releasePreparedScene, type PreparedScene } from './prepare';
import { SceneSpecRenderer } from './renderer';
import type { SceneSpec } from './types';

/** The design scaled to fit the output (the smaller ratio), centred. */
export function fitDesign(width: number, height: number, outWidth: number, outHeight: number) {
  const scale = Math.min(outWidth / width, outHeight / height);
  return { scale, x: (outWidth - width * scale) / 2, y: (outHeight - height * scale) / 2 };
}

export class SceneSpecExportCache {
  private prepared = new Map<string, Promise<PreparedScene>>();

  prepare(sceneId: string, spec: SceneSpec): Promise<PreparedScene> {
    let p = this.prepared.get(sceneId);
    if (!p) {
      p = prepareSceneSpec(spec);
      this.prepared.set(sceneId, p);
    }
    return p;
  }

  /** Draws the scene's frame (at the export frame rate) fitted into an output of outWidth x outHeight. */
  async drawFrame(ctx: Ctx2D, sceneId: string, spec: SceneSpec, frame: number, fps: number, outWidth: number, outHeight: number) {
    const scene = await this.prepare(sceneId, spec);
    const fit = fitDesign(scene.width, scene.height, outWidth, outHeight);
    ctx.save();
    ctx.translate(fit.x, fit.y);
    ctx.scale(fit.scale, fit.scale);
    ctx.beginPath();
    ctx.rect(0, 0, scene.width, scene.height);
    ctx.clip();
    SceneSpecRenderer.renderFrame(ctx, scene, sceneSpecFrameState(spec, frame, fps));
    ctx.restore();
  }

  async release(): Promise<void> {
    const all = [...this.prepared.values()];
    this.prepared.clear();
    for (const p of all) releasePreparedScene(await p.catch(() => null));
  }
}
