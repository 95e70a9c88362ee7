// The right-hand panel: the open photo's fields, keywords and maker notes, saving or discarding
// its pending edits, and the values that can be dragged onto other photos.
import { useEffect, useState, type ReactNode } from "react";
import type { Photo } from "../bridge/types";
import { HelpButton } from "../help/HelpButton";
import { helpPages } from "../help/helpTopics";
import { KeywordsSection } from "../keywords/KeywordsSection";
import { coordinateText } from "../map/geotagText";
import { MiniMap, MiniMapEmpty } from "../map/MiniMap";
import { useThumbnail } from "../photos/thumbnails";
import { useStore } from "../store/store";
import { ColorLabelField, DateField, FieldRow, GroupHandle, RatingField, ReadOnlyRow } from "./FieldRow";
import { cameraText, displayFieldValue, fieldGroups, type FieldKey } from "./fieldValues";
import { useMakerNotes } from "./previewCache";
import { useReverseGeocode } from "./useReverseGeocode";
import "./detail.css";

const groupFields = (name: string): FieldKey[] => fieldGroups.find((g) => g.name === name)!.fields;

function Section(props: { title: ReactNode; group?: string; photo: Photo; children: ReactNode; className?: string }) {
  return (
    <section className={`section${props.className ? ` ${props.className}` : ""}`}>
      <div className="section-head">
        <span className="section-title">{props.title}</span>
        {props.group && <GroupHandle photo={props.photo} name={props.group} fields={groupFields(props.group)} />}
      </div>
      {props.children}
    </section>
  );
}

export function panelPlaceText(photo: Photo, looking: boolean): string {
  if (photo.gpsLat === null || photo.gpsLon === null) return "No GPS data";
  if (looking) return "Looking up place…";
  if (photo.place === null) return "Not geocoded yet";
  return photo.place === "" ? "No place found for these coordinates" : photo.place;
}

function GpsSection({ photo }: { photo: Photo }) {
  const located = photo.gpsLat !== null && photo.gpsLon !== null;
  const [open, setOpen] = useState(located);
  useEffect(() => setOpen(located), [photo.id]); // eslint-disable-line react-hooks/exhaustive-deps
  const geocode = useReverseGeocode(photo);
  return (
    <section className="section">
      <div className="section-head">
        <button type="button" className="section-head-left" onClick={() => setOpen(!open)}>
          <span className="section-chevron">{open ? "▾" : "▸"}</span>
          <span className="section-title">GPS &amp; LOCATION</span>
        </button>
        <GroupHandle photo={photo} name="GPS & Location" fields={groupFields("GPS & Location")} />
      </div>
      {open && (
        <>
          {located ? (
            <MiniMap
              lat={photo.gpsLat}
              lon={photo.gpsLon}
              onChange={(lat, lon) => {
                const s = useStore.getState();
                void s.editField(photo.id, "gpsLat", coordinateText(lat));
                void s.editField(photo.id, "gpsLon", coordinateText(lon));
              }}
            />
          ) : (
            <MiniMapEmpty />
          )}
          <FieldRow photo={photo} field="gpsLat" label="Latitude" />
          <FieldRow photo={photo} field="gpsLon" label="Longitude" />
          <ReadOnlyRow label="Place" value={panelPlaceText(photo, geocode.loading)} />
        </>
      )}
    </section>
  );
}

function MakerNotesSection({ photo }: { photo: Photo }) {
  const notes = useMakerNotes(photo.id);
  const afShown = useStore((s) => s.afShown);
  const toggleAfShown = useStore((s) => s.toggleAfShown);
  const info = notes.info;
  let body: ReactNode;
  if (notes.loading) body = <p className="field-note">Reading maker notes…</p>;
  else if (info?.brand && info.fields.length > 0)
    body = info.fields.map((f, i) => <ReadOnlyRow key={i} label={f.label} value={f.value} />);
  else if (info?.brand)
    body = <p className="field-note">No maker-note data found in this file — it may have been stripped by editing software.</p>;
  else
    body = (
      <p className="field-note">
        Plain-English decoding is available for Canon, Nikon, Fujifilm, Sony, Olympus/OM, Panasonic, and Ricoh/Pentax cameras — this photo
        was shot on {photo.make ?? "an unrecognized camera"}.
      </p>
    );
  return (
    <section className="section">
      <div className="section-head">
        <span className="section-title">
          MAKER NOTES{info?.brand ? ` — ${info.brand.toUpperCase()}` : ""}
        </span>
        <HelpButton url={helpPages.makerNotes.url} topic={helpPages.makerNotes.topic} />
      </div>
      {info?.focus && (
        <div className="toggle-row">
          <span>Show focus point (opens full image)</span>
          <button
            type="button"
            role="switch"
            aria-checked={afShown}
            aria-label="Show focus point"
            className={`switch${afShown ? " on" : ""}`}
            onClick={toggleAfShown}
          />
        </div>
      )}
      {body}
    </section>
  );
}

function SaveRow({ photo }: { photo: Photo }) {
  const saving = useStore((s) => s.saving);
  const s = useStore.getState;
  const confirmDiscard = () =>
    s().openConfirmDialog({
      title: "Discard unsaved changes?",
      message:
        "This photo's pending edits will be thrown away and replaced with what's already on disk (the last save, or the original file if it was never saved). This can't be undone.",
      confirmLabel: "Discard changes",
      danger: true,
      onConfirm: () => void s().discardPhoto(photo.id),
    });
  return (
    <div className="save-actions-row">
      <button type="button" className="save-photo-btn" disabled={saving} onClick={() => void s().savePhotos([photo.id])}>
        {saving ? "Saving…" : "Save changes"}
      </button>
      <button type="button" className="discard-photo-btn" disabled={saving} onClick={confirmDiscard}>
        Discard
      </button>
    </div>
  );
}

function PanelContent({ photo }: { photo: Photo }) {
  const view = useStore((s) => s.view);
  const defaults = useStore((s) => s.defaultMetadata);
  const thumb = useThumbnail(photo.id);
  const s = useStore.getState;
  return (
    <div className="detail-scroll">
      {(view === "map" || view === "checkup") && thumb.url && (
        <img className="detail-thumb" src={thumb.url} alt="" title="Open the full, uncropped photo" onClick={() => s().openLightbox()} />
      )}
      <div className="detail-head">
        <span className="detail-filename" dir="auto" title={photo.path}>
          {photo.filename}
        </span>
        {photo.dirty && (
          <span className="dirty-badge" title="Unsaved edits">
            <span className="dirty-dot" /> Unsaved
          </span>
        )}
        <button type="button" className="panel-close" title="Close" onClick={() => s().closeDetail()}>
          ✕
        </button>
      </div>
      <div className="detail-sub">
        <span>
          {photo.make ?? "Unknown camera"} · {displayFieldValue(photo, "dateTaken")}
        </span>
        {thumb.url && (
          <button type="button" className="link-btn" title="Open the full, uncropped photo" onClick={() => s().openLightbox()}>
            ⤢ View full image
          </button>
        )}
      </div>
      {photo.dirty && <SaveRow photo={photo} />}
      <p className="drag-hint">⠿ Drag any value onto a photo to copy just that field</p>

      <Section title="DATE & TIME" group="Date & Time" photo={photo}>
        <DateField photo={photo} />
      </Section>
      <Section title="CAMERA & LENS" group="Camera & Lens" photo={photo}>
        <ReadOnlyRow label="Camera" value={cameraText(photo)} />
        <FieldRow photo={photo} field="lens" label="Lens" />
        <FieldRow photo={photo} field="focalLength" label="Focal length" />
      </Section>
      <Section title="EXPOSURE" group="Exposure" photo={photo}>
        <FieldRow photo={photo} field="aperture" label="Aperture" />
        <FieldRow photo={photo} field="shutterSpeed" label="Shutter" />
        <FieldRow photo={photo} field="iso" label="ISO" />
      </Section>
      <GpsSection photo={photo} />
      <Section title="TITLE & CAPTION" group="Title & Caption" photo={photo}>
        <FieldRow photo={photo} field="title" label="Title" />
        <FieldRow photo={photo} field="caption" label="Caption" wide />
      </Section>
      <Section title="RATING & LABEL" group="Rating & Label" photo={photo}>
        <RatingField photo={photo} />
        <ColorLabelField photo={photo} />
      </Section>
      <Section title="COPYRIGHT & IPTC" group="Copyright" photo={photo}>
        {(defaults.copyright || defaults.artist) && (
          <button type="button" className="link-btn" onClick={() => void s().applyDefaultMetadataToPhoto(photo.id)}>
            Use my copyright &amp; artist
          </button>
        )}
        <FieldRow photo={photo} field="copyright" label="Copyright" />
        <FieldRow photo={photo} field="artist" label="Artist / Creator" />
      </Section>
      <KeywordsSection photo={photo} />
      <MakerNotesSection photo={photo} />
    </div>
  );
}

export function DetailPanel() {
  const photo = useStore((s) => (s.openPhotoId === null ? null : (s.photos.find((p) => p.id === s.openPhotoId) ?? null)));
  return (
    <aside className={`detail-panel${photo ? "" : " hidden"}`} aria-label="Photo details" aria-hidden={!photo}>
      {photo && <PanelContent key={photo.id} photo={photo} />}
    </aside>
  );
}
