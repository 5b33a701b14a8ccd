'use client';
// Catches a scene's render errors so one broken scene leaves the others drawing.
import { Component } from 'react';
import type { ErrorInfo, ReactNode } from 'react';

export interface DynamicSceneErrorBoundaryProps {
  sceneId?: string;
  fallback?: ReactNode;
  children?: ReactNode;
}

function describe(error: unknown): unknown {
  const e = error as { stack?: unknown; message?: unknown } | null;
  return e?.stack || e?.message || String(error);
}

export class DynamicSceneErrorBoundary extends Component<DynamicSceneErrorBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.warn(
      '[DynamicSceneErrorBoundary] Error rendering scene ' + String(this.props.sceneId) + ':',
      describe(error),
      info.componentStack,
    );
  }

  render() {
    if (this.state.failed) return this.props.fallback ?? null;
    return this.props.children;
  }
}
