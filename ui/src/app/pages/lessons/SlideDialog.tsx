// Adds or edits a slide of a farm lesson: its texts, a photo, or a drawing.
import { useState, type FormEvent } from 'react';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useRun } from '../../../shared/useRun';
import { Field } from '../../../shared/widgets/Field';
import { Modal } from '../../../shared/widgets/Modal';
import { FormActions } from '../../../shared/widgets/FormActions';
import { PhotoInput } from '../../../shared/widgets/PhotoInput';
import { LessonArt, lessonArtNames } from './LessonArt';
import type { ShownSlide } from './shownLesson';

export interface SlideDialogProps {
  lessonId: number;
  slide?: ShownSlide;
  onClose: () => void;
  onSaved: () => void;
}

export function SlideDialog({ lessonId, slide, onClose, onSaved }: SlideDialogProps) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const [title, setTitle] = useState(slide?.title ?? '');
  const [stage, setStage] = useState(slide?.stage ?? '');
  const [points, setPoints] = useState((slide?.body ?? []).join('\n'));
  const [tip, setTip] = useState(slide?.tip ?? '');
  const [art, setArt] = useState<string | null>(slide?.art ?? null);
  const [photo, setPhoto] = useState<string | null>(slide?.photo ?? null);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(() =>
      repo.saveSlide({ id: slide?.id ?? null, lesson_id: lessonId, title, stage, body: points, tip, art, photo }),
    ).then((done) => {
      if (!done) return;
      onSaved();
      onClose();
    });
  };

  return (
    <Modal title={t(slide ? 'editSlide' : 'addSlide')} onClose={onClose} wide>
      <form onSubmit={submit}>
        <div className="slide-form">
          <div>
            <Field label={t('slideTitle')}>
              <input autoFocus value={title} onChange={(e) => setTitle(e.target.value)} />
            </Field>
            <Field label={t('stage')} hint={t('stageHint')}>
              <input value={stage} onChange={(e) => setStage(e.target.value)} />
            </Field>
            <Field label={t('points')} hint={t('pointsHint')}>
              <textarea rows={7} value={points} onChange={(e) => setPoints(e.target.value)} />
            </Field>
            <Field label={t('tip')}>
              <input value={tip} onChange={(e) => setTip(e.target.value)} />
            </Field>
          </div>
          <div>
            <div className="field">
              <span className="field-label">{t('photo')}</span>
              <PhotoInput value={photo} onChange={setPhoto} />
            </div>
            <div className="field">
              <span className="field-label">{t('drawing')}</span>
              <span className="field-hint">{t('drawingHint')}</span>
              <div className="art-picker pick-list tall">
                {lessonArtNames.map((name) => (
                  <button
                    key={name}
                    type="button"
                    className={name === art ? 'art-choice on' : 'art-choice'}
                    aria-pressed={name === art}
                    aria-label={name}
                    onClick={() => setArt(name === art ? null : name)}
                  >
                    <LessonArt art={name} label={name} />
                  </button>
                ))}
              </div>
            </div>
          </div>
        </div>
        <FormActions onCancel={onClose} disabled={busy} />
      </form>
    </Modal>
  );
}
