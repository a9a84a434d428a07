// Creates or edits a farm lesson's title, subtitle and icon.
import { useState, type FormEvent } from 'react';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useRun } from '../../../shared/useRun';
import { Field } from '../../../shared/widgets/Field';
import { Modal } from '../../../shared/widgets/Modal';
import { FormActions } from '../../../shared/widgets/FormActions';
import { DEFAULT_LESSON_ICON, iconShown } from './shownLesson';

export const lessonIconChoices = ['📘', '🐑', '🐏', '🌾', '💧', '🛡', '💉', '🏠', '🍼', '📈', '🌴', '🧰'] as const;

export interface LessonDialogProps {
  lesson?: { id: number; title: string; subtitle: string; icon: string };
  onClose: () => void;
  onSaved?: (id: number) => void;
}

export function LessonDialog({ lesson, onClose, onSaved }: LessonDialogProps) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const [title, setTitle] = useState(lesson?.title ?? '');
  const [subtitle, setSubtitle] = useState(lesson?.subtitle ?? '');
  const [icon, setIcon] = useState(lesson?.icon || DEFAULT_LESSON_ICON);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    let id = 0;
    void run(async () => {
      id = await repo.saveLesson({ id: lesson?.id ?? null, title, subtitle, icon });
    }).then((done) => {
      if (!done) return;
      onClose();
      onSaved?.(id);
    });
  };

  return (
    <Modal title={t(lesson ? 'editCourse' : 'newCourse')} onClose={onClose}>
      <form onSubmit={submit}>
        <Field label={t('courseTitle')}>
          <input autoFocus value={title} onChange={(e) => setTitle(e.target.value)} />
        </Field>
        <Field label={t('courseSubtitle')}>
          <input value={subtitle} onChange={(e) => setSubtitle(e.target.value)} />
        </Field>
        <div className="field">
          <span className="field-label">{t('icon')}</span>
          <div className="icon-choices">
            {lessonIconChoices.map((choice) => (
              <button
                key={choice}
                type="button"
                className={choice === icon ? 'icon-choice on' : 'icon-choice'}
                aria-pressed={choice === icon}
                onClick={() => setIcon(choice)}
              >
                {iconShown(choice)}
              </button>
            ))}
          </div>
        </div>
        <FormActions onCancel={onClose} disabled={busy} />
      </form>
    </Modal>
  );
}
