// The Inspector's metadata panel: one titled section per group of the file's values.
import type { ReactNode } from "react";
import type { InspectedFile } from "../bridge/types";
import { apertureText, byteText, coordText, dateText, focalText, isoText, MISSING, shutterText } from "../format/format";
import { cameraLabel, ratingStars } from "./inspectorText";

export function InspectorSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="insp-section">
      <div className="insp-section-title">{title}</div>
      {children}
    </section>
  );
}

// A label and its value; a missing or empty value shows "—" dimmed. Monospaced unless `plain`.
export function InspectorRow({ label, value, plain }: { label: string; value: ReactNode; plain?: boolean }) {
  const empty = value === null || value === undefined || value === "" || value === MISSING;
  const classes = ["insp-value", plain ? "" : "mono", empty ? "empty" : ""].filter(Boolean).join(" ");
  return (
    <div className="insp-row">
      <span className="insp-label">{label}</span>
      <span className={classes} dir="auto">
        {empty ? MISSING : value}
      </span>
    </div>
  );
}

export function RatingStars({ rating }: { rating: number | null | undefined }) {
  const stars = ratingStars(rating);
  if (!stars) return null;
  return (
    <span className="insp-stars" aria-label={`${rating} of 5 stars`}>
      {"★".repeat(stars.filled)}
      <span className="insp-stars-off">{"★".repeat(stars.outlined)}</span>
    </span>
  );
}

interface DetailsProps {
  file: InspectedFile;
  focusShown: boolean;
  onFocusShown: (shown: boolean) => void;
  onShowInMaps: () => void;
}

export function InspectorDetails({ file, focusShown, onFocusShown, onShowInMaps }: DetailsProps) {
  const notes = file.makerNotes;
  const hasPosition = file.gpsLat !== null && file.gpsLon !== null;
  const rated = file.rating !== null && file.rating !== 0;
  const described = !!file.title || !!file.caption || rated || !!file.colorLabel || file.keywords.length > 0;
  const dimensions =
    file.width && file.height ? `${file.width} × ${file.height}` : null;
  return (
    <>
      <InspectorSection title="CAMERA & LENS">
        <InspectorRow label="Camera" value={cameraLabel(file.make, file.model)} />
        <InspectorRow label="Lens" value={file.lens} />
        <InspectorRow label="Focal length" value={focalText(file.focalLength)} />
      </InspectorSection>
      <InspectorSection title="EXPOSURE">
        <InspectorRow label="Aperture" value={apertureText(file.aperture)} />
        <InspectorRow label="Shutter" value={shutterText(file.shutterSpeed)} />
        <InspectorRow label="ISO" value={isoText(file.iso)} />
      </InspectorSection>
      <InspectorSection title="DATE & LOCATION">
        <InspectorRow label="Taken" value={file.dateTaken ? dateText(file.dateTaken) : null} />
        <InspectorRow label="Latitude" value={hasPosition ? coordText(file.gpsLat) : null} />
        <InspectorRow label="Longitude" value={hasPosition ? coordText(file.gpsLon) : null} />
        {hasPosition && (
          <button type="button" className="insp-link" onClick={onShowInMaps}>
            Show in Maps
          </button>
        )}
      </InspectorSection>
      {(notes.brand !== null || file.lookName) && (
        <InspectorSection title={notes.brand !== null ? `MAKER NOTES — ${notes.brand.toUpperCase()}` : "CAMERA SETTINGS"}>
          {notes.fields.map((field, i) => (
            <InspectorRow key={i} label={field.label} value={field.value} />
          ))}
          {notes.brand === null && <InspectorRow label="Picture style" value={file.lookName} />}
          {notes.focus && (
            <label className="insp-toggle">
              <input type="checkbox" checked={focusShown} onChange={(e) => onFocusShown(e.target.checked)} />
              Show focus point
            </label>
          )}
        </InspectorSection>
      )}
      {described && (
        <InspectorSection title="DESCRIPTION">
          {file.title && <InspectorRow label="Title" value={file.title} plain />}
          {file.caption && <InspectorRow label="Caption" value={file.caption} plain />}
          {rated && <InspectorRow label="Rating" value={<RatingStars rating={file.rating} />} plain />}
          {file.colorLabel && <InspectorRow label="Label" value={file.colorLabel} plain />}
          {file.keywords.length > 0 && (
            <div className="insp-keywords">
              {file.keywords.map((keyword, i) => (
                <span key={i} className="insp-chip" dir="auto">
                  {keyword}
                </span>
              ))}
            </div>
          )}
        </InspectorSection>
      )}
      {(file.copyright || file.artist) && (
        <InspectorSection title="COPYRIGHT">
          <InspectorRow label="Copyright" value={file.copyright} plain />
          <InspectorRow label="Artist" value={file.artist} plain />
        </InspectorSection>
      )}
      <InspectorSection title="FILE">
        <InspectorRow label="Format" value={file.extension.toUpperCase()} />
        <InspectorRow label="Dimensions" value={dimensions} />
        <InspectorRow label="Size" value={byteText(file.fileSize)} />
        <div className="insp-path" dir="auto">
          {file.path}
        </div>
        <div className="insp-notes">
          {file.hasSidecar && <div>Has an XMP sidecar. Shown above: what's in the file itself.</div>}
          {file.hasSerialNumbers && <div>Carries a camera or lens serial number.</div>}
        </div>
      </InspectorSection>
    </>
  );
}
