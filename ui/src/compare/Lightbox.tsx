// The full-screen view of the open photo: the best image the page has for it, its exposure, and
// on request the camera's focus point.
import { useEffect, useState } from "react";
import { apertureText, isoText, shutterText } from "../format/format";
import { useMakerNotes, usePreview } from "../detail/previewCache";
import { useFullScreenViewShown } from "../library/fullScreenView";
import { useThumbnail } from "../photos/thumbnails";
import { useStore } from "../store/store";
import { fittedSize, focusLayout, type NaturalSize, sizeFor } from "./focusBox";
import "./compare.css";

function useWindowSize() {
  const [size, setSize] = useState({ width: window.innerWidth, height: window.innerHeight });
  useEffect(() => {
    const onResize = () => setSize({ width: window.innerWidth, height: window.innerHeight });
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return size;
}

function LightboxContent({ photoId }: { photoId: number }) {
  const photo = useStore((s) => s.photos.find((p) => p.id === photoId))!;
  const afShown = useStore((s) => s.afShown);
  const close = useStore((s) => s.closeLightbox);
  const preview = usePreview(photoId);
  const thumb = useThumbnail(photoId);
  const notes = useMakerNotes(photoId);
  const windowSize = useWindowSize();
  const [recorded, setRecorded] = useState<NaturalSize | null>(null);
  const src = preview.url ?? thumb.url;
  const natural = sizeFor(recorded, src);
  const focus = notes.info?.focus ?? null;

  // Escape closes, while the view is open; the grid leaves Escape to it.
  useFullScreenViewShown();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [close]);

  const layout = afShown && focus && natural ? focusLayout(windowSize, natural, focus) : null;
  return (
    <div className="lightbox-overlay" onClick={close} role="dialog" aria-label="Full-screen view">
      {src && (
        <img
          className="lightbox-img"
          src={src}
          alt={photo.filename}
          // Once its size is known the image is drawn at the fitted size (a small preview scaled
          // up too), so that it lies exactly under the focus layer.
          style={natural ? fittedSize(windowSize, natural) : undefined}
          onClick={(e) => e.stopPropagation()}
          onLoad={(e) => {
            const img = e.currentTarget;
            setRecorded({ url: src, width: img.naturalWidth, height: img.naturalHeight });
          }}
        />
      )}
      <button type="button" className="panel-close lightbox-close" title="Close" onClick={close}>
        ✕
      </button>
      {layout && (
        <div className="af-layer" style={layout.layer}>
          <div className="af-box" aria-label="Focus point" role="img" style={layout.box} />
        </div>
      )}
      <div className="lightbox-caption" onClick={(e) => e.stopPropagation()}>
        <span className="lightbox-caption-filename" dir="auto">
          {photo.filename}
        </span>
        <span className="lightbox-caption-sep">·</span>
        <span>{apertureText(photo.aperture)}</span>
        <span className="lightbox-caption-sep">·</span>
        <span>{shutterText(photo.shutterSpeed)}</span>
        <span className="lightbox-caption-sep">·</span>
        <span>ISO {isoText(photo.iso)}</span>
      </div>
    </div>
  );
}

export function Lightbox() {
  const photoId = useStore((s) =>
    s.lightboxOpen && s.openPhotoId !== null && s.photos.some((p) => p.id === s.openPhotoId) ? s.openPhotoId : null,
  );
  return photoId === null ? null : <LightboxContent photoId={photoId} />;
}
